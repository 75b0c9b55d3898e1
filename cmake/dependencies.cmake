# Third-party targets, built from the Debian source packages that scripts/setup
# unpacks into third_party/. Each architecture's build tree builds its own copy.

set(REMARKON_THIRD_PARTY ${CMAKE_SOURCE_DIR}/third_party)

function(remarkon_find_source var pattern)
  file(GLOB dirs LIST_DIRECTORIES true ${REMARKON_THIRD_PARTY}/${pattern})
  list(FILTER dirs EXCLUDE REGEX "\\.(tar\\..*|dsc)$")
  if(NOT dirs)
    message(FATAL_ERROR "${pattern} not found in third_party/: run scripts/setup")
  endif()
  list(GET dirs 0 dir)
  set(${var} ${dir} PARENT_SCOPE)
endfunction()

# zlib comes prebuilt for mingw (libz-mingw-w64-dev); only minizip is built here.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

remarkon_find_source(ZLIB_SRC "zlib-*")
set(MINIZIP_SRC ${ZLIB_SRC}/contrib/minizip)
add_library(minizip STATIC
  ${MINIZIP_SRC}/ioapi.c ${MINIZIP_SRC}/unzip.c ${MINIZIP_SRC}/zip.c ${MINIZIP_SRC}/iowin32.c)
# minizip's headers are included as <minizip/zip.h>; give them that folder.
set(MINIZIP_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/minizip-include)
file(MAKE_DIRECTORY ${MINIZIP_INCLUDE_ROOT}/minizip)
foreach(h ioapi.h unzip.h zip.h iowin32.h crypt.h)
  configure_file(${MINIZIP_SRC}/${h} ${MINIZIP_INCLUDE_ROOT}/minizip/${h} COPYONLY)
endforeach()
# libxlsxwriter's minizip check reads zlib's version from beside minizip/.
configure_file(${ZLIB_INCLUDE_DIRS}/zlib.h ${MINIZIP_INCLUDE_ROOT}/zlib.h COPYONLY)
configure_file(${ZLIB_INCLUDE_DIRS}/zconf.h ${MINIZIP_INCLUDE_ROOT}/zconf.h COPYONLY)
target_include_directories(minizip PUBLIC ${MINIZIP_INCLUDE_ROOT} PRIVATE ${MINIZIP_SRC})
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC ZLIB::ZLIB)

remarkon_find_source(PUGIXML_SRC "pugixml-*")
add_library(pugixml STATIC ${PUGIXML_SRC}/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${PUGIXML_SRC}/src)
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE_OFF)

# libxlsxwriter carries a minizip of its own; hand it ours so the DLL holds one.
remarkon_find_source(XLSXWRITER_SRC "libxlsxwriter-*")
set(USE_SYSTEM_MINIZIP ON CACHE BOOL "" FORCE)
set(BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(MINIZIP_INCLUDE_DIR ${MINIZIP_INCLUDE_ROOT} CACHE PATH "" FORCE)
set(MINIZIP_LIBRARY minizip CACHE STRING "" FORCE)
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${XLSXWRITER_SRC} ${CMAKE_BINARY_DIR}/libxlsxwriter EXCLUDE_FROM_ALL)
target_compile_options(xlsxwriter PRIVATE -w)

# GoogleTest from Debian's googletest package.
if(REMARKON_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Boost.Regex is header-only here. /usr/include holds Linux headers too, so the
# cross build sees Boost through a folder that holds nothing else.
set(BOOST_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${BOOST_INCLUDE_ROOT})
file(CREATE_LINK /usr/include/boost ${BOOST_INCLUDE_ROOT}/boost SYMBOLIC)
add_library(boost_headers INTERFACE)
target_include_directories(boost_headers SYSTEM INTERFACE ${BOOST_INCLUDE_ROOT})
