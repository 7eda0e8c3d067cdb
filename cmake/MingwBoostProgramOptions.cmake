# Boost.Program_options for a mingw-w64 build, as the target Boost::program_options.
#
# Debian ships no mingw build of Boost, so the library is compiled here from the sources of the
# very Boost whose headers are installed (scripts/build-windows.sh fetches them), and it uses
# those installed headers: they are plain C++ and already carry Debian's patches.

set(BLOCKCODEC_BOOST_PROGRAM_OPTIONS_SOURCES "" CACHE PATH
    "Folder with Boost.Program_options' src/*.cpp, of the same version as the installed headers")
set(BLOCKCODEC_BOOST_HEADERS /usr/include/boost CACHE PATH "The installed Boost headers")

file(GLOB boost_program_options_sources "${BLOCKCODEC_BOOST_PROGRAM_OPTIONS_SOURCES}/*.cpp")
if(NOT boost_program_options_sources)
    message(FATAL_ERROR "No Boost.Program_options sources in \"${BLOCKCODEC_BOOST_PROGRAM_OPTIONS_SOURCES}\": "
                        "set BLOCKCODEC_BOOST_PROGRAM_OPTIONS_SOURCES, or build with scripts/build-windows.sh")
endif()
if(NOT EXISTS "${BLOCKCODEC_BOOST_HEADERS}/program_options.hpp")
    message(FATAL_ERROR "No Boost headers in \"${BLOCKCODEC_BOOST_HEADERS}\"")
endif()

# The headers' own parent, /usr/include, must stay off the mingw include path: it would put
# glibc's headers before mingw's. A folder that holds nothing but a link named boost does not.
set(boost_include_directory ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${boost_include_directory})
file(CREATE_LINK ${BLOCKCODEC_BOOST_HEADERS} ${boost_include_directory}/boost SYMBOLIC)

add_library(boost_program_options STATIC ${boost_program_options_sources})
target_include_directories(boost_program_options SYSTEM PUBLIC ${boost_include_directory})
# No auto-linking by pragma: the library is this target, linked by CMake.
target_compile_definitions(boost_program_options PUBLIC BOOST_ALL_NO_LIB)
# The sources predate the deprecation of the global placeholders (_1, _2) that they use.
target_compile_definitions(boost_program_options PRIVATE BOOST_BIND_GLOBAL_PLACEHOLDERS)
add_library(Boost::program_options ALIAS boost_program_options)
