# morvelt_collect_sources(<variable> <folder> [<regex of paths to leave out>])
#
# The sources below a folder. Names decide how they are built: a folder named linux/ or windows/ belongs to that
# platform alone, and a file that ends in _ssse3.cpp or _avx2.cpp is compiled for that instruction set.
function(morvelt_collect_sources variable folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX "/linux/")
    else()
        list(FILTER sources EXCLUDE REGEX "/windows/")
    endif()
    if(ARGC GREATER 2)
        list(FILTER sources EXCLUDE REGEX "${ARGV2}")
    endif()
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
    foreach(source IN LISTS sources)
        if(source MATCHES "_(ssse3|avx2)\\.cpp$")
            string(TOUPPER ${CMAKE_MATCH_1} instructions)
            set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${MORVELT_${instructions}_FLAGS}")
        endif()
    endforeach()
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# morvelt_include_root(<variable> <name> <folder>)
#
# Headers are included by their path from the top of the repository, yet the top is on nobody's include path. Each
# folder gets a root in the build tree that holds a link to that folder alone, so that including from a layer which
# the target does not link fails to compile.
function(morvelt_include_root variable name folder)
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    set(${variable} ${root} PARENT_SCOPE)
endfunction()

# morvelt_add_layer(<name> <folder> [USES <layer>...] [LINKS <target>...] [EXCEPT <regex>])
#
# The static library morvelt_<name> of a folder's sources.
function(morvelt_add_layer name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "EXCEPT" "USES;LINKS")
    if(NOT arg_EXCEPT)
        set(arg_EXCEPT "/standins/")
    endif()
    morvelt_collect_sources(sources ${folder} ${arg_EXCEPT})
    morvelt_include_root(root ${name} ${folder})
    list(TRANSFORM arg_USES PREPEND morvelt_)
    if(NOT sources)
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")
        set(sources ${PROJECT_BINARY_DIR}/empty.cpp)
    endif()
    add_library(morvelt_${name} STATIC ${sources})
    target_include_directories(morvelt_${name} PUBLIC ${root})
    target_link_libraries(morvelt_${name} PUBLIC ${arg_USES} ${arg_LINKS} PRIVATE morvelt_warnings)
    set_property(GLOBAL APPEND PROPERTY MORVELT_LAYERS ${name})
    set_property(GLOBAL PROPERTY MORVELT_FOLDER_OF_${name} ${folder})
endfunction()
