find_package(Threads REQUIRED)

if(WIN32)
    set(turbojpeg_root ${PROJECT_BINARY_DIR}/libjpeg-turbo)
    if(NOT EXISTS ${turbojpeg_root}/lib/libturbojpeg.a)
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/cross-build-libjpeg-turbo ${turbojpeg_root}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    add_library(TurboJpeg STATIC IMPORTED)
    set_target_properties(TurboJpeg PROPERTIES IMPORTED_LOCATION ${turbojpeg_root}/lib/libturbojpeg.a
                                               INTERFACE_INCLUDE_DIRECTORIES ${turbojpeg_root}/include)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TurboJpeg REQUIRED IMPORTED_TARGET libturbojpeg)
    pkg_check_modules(Libav REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample libswscale)
    pkg_check_modules(Sdl REQUIRED IMPORTED_TARGET sdl2)
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    pkg_check_modules(Zlib REQUIRED IMPORTED_TARGET zlib)
    add_library(TurboJpeg ALIAS PkgConfig::TurboJpeg)
endif()

# The host's header-only libraries. They are linked into a folder of their own so that the cross-compiler can use
# them without seeing the rest of the Linux headers.
set(header_only_root ${PROJECT_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_only_root})
foreach(header CLI/CLI.hpp nlohmann/json.hpp stb/stb_image_write.h)
    cmake_path(GET header PARENT_PATH folder)
    find_path(MORVELT_${folder}_ROOT ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(CREATE_LINK ${MORVELT_${folder}_ROOT}/${folder} ${header_only_root}/${folder} SYMBOLIC)
endforeach()
add_library(HeaderOnly INTERFACE)
target_include_directories(HeaderOnly SYSTEM INTERFACE ${header_only_root})
