set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")
set(CMAKE_C_FLAGS_SANITIZE "-O1 -g1")

# The host looks for the module beside itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# Pixel kernels and filter tables must round the same way in every build.
add_compile_options(-ffp-contract=off)

if(MORVELT_SANITIZERS)
    add_compile_options(-fsanitize=${MORVELT_SANITIZERS} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${MORVELT_SANITIZERS})
    if(MORVELT_SANITIZERS MATCHES undefined)
        # Objects that cross the boundary may be plain tables of function pointers, without type information.
        add_compile_options(-fno-sanitize=vptr)
    endif()
endif()

set(MORVELT_SSSE3_FLAGS -mssse3)
set(MORVELT_AVX2_FLAGS -mavx2)
if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    add_link_options(-static)
    # GCC does not align the Windows stack for 32-byte spills.
    list(APPEND MORVELT_AVX2_FLAGS -Wa,-muse-unaligned-vector-move)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # Unique symbols would keep the module in memory after dlclose.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# What our own targets link, privately, to be held to our warnings.
add_library(morvelt_warnings INTERFACE)
target_compile_options(morvelt_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # GCC 12 reports overlapping copies in std::string concatenation that cannot happen (bug 105329).
    target_compile_options(morvelt_warnings INTERFACE -Wno-restrict)
    # A local that hides another local or a parameter. The plain -Wshadow of GCC 12 also takes scoped enumerators,
    # such as ChannelOrder::Argb, for hiding the host's Argb colour type.
    target_compile_options(morvelt_warnings INTERFACE -Wshadow=local)
endif()
