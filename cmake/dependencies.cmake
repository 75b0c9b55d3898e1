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

# libjpeg-turbo: its decoder alone, in C without SIMD (so no assembler is
# needed), with the configuration headers its own build would write.
remarkon_find_source(JPEG_SRC "libjpeg-turbo-*")
# The headers are written in a function: their variables stay out of ours.
function(remarkon_jpeg_config dir)
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VERSION ${JPEG_SRC})
  string(REPLACE "." ";" JPEG_VERSION_PARTS ${VERSION})
  list(GET JPEG_VERSION_PARTS 0 JPEG_MAJOR)
  list(GET JPEG_VERSION_PARTS 1 JPEG_MINOR)
  list(GET JPEG_VERSION_PARTS 2 JPEG_PATCH)
  math(EXPR LIBJPEG_TURBO_VERSION_NUMBER "${JPEG_MAJOR} * 1000000 + ${JPEG_MINOR} * 1000 + ${JPEG_PATCH}")
  set(JPEG_LIB_VERSION 62)
  set(BITS_IN_JSAMPLE 8)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(BUILD remarkon)
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "__thread")
  set(SIZE_T ${CMAKE_SIZEOF_VOID_P})
  set(COPYRIGHT_YEAR "1991-2023")
  configure_file(${JPEG_SRC}/win/jconfig.h.in ${dir}/jconfig.h)
  configure_file(${JPEG_SRC}/jconfigint.h.in ${dir}/jconfigint.h)
  configure_file(${JPEG_SRC}/jversion.h.in ${dir}/jversion.h)
endfunction()
set(JPEG_CONFIG_DIR ${CMAKE_BINARY_DIR}/libjpeg-config)
remarkon_jpeg_config(${JPEG_CONFIG_DIR})
set(JPEG_DECODER_SOURCES jaricom.c jcomapi.c jdapimin.c jdapistd.c jdarith.c jdatasrc.c jdcoefct.c
  jdcolor.c jddctmgr.c jdhuff.c jdicc.c jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c
  jdpostct.c jdsample.c jdtrans.c jerror.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c
  jquant2.c jutils.c jmemmgr.c jmemnobs.c jsimd_none.c)
list(TRANSFORM JPEG_DECODER_SOURCES PREPEND ${JPEG_SRC}/)
add_library(jpeg_decoder STATIC ${JPEG_DECODER_SOURCES})
# Its public headers, beside the configuration. They define types of their
# own (boolean, INT32) that clash with other headers' on Windows, so only the
# sources that call the library see them (remarkon_use_jpeg_headers).
foreach(h jpeglib.h jmorecfg.h jerror.h)
  configure_file(${JPEG_SRC}/${h} ${JPEG_CONFIG_DIR}/${h} COPYONLY)
endforeach()
target_include_directories(jpeg_decoder PRIVATE ${JPEG_CONFIG_DIR} ${JPEG_SRC})
function(remarkon_use_jpeg_headers)
  set_property(SOURCE ${ARGN} APPEND PROPERTY INCLUDE_DIRECTORIES ${JPEG_CONFIG_DIR})
endfunction()
# Its callers throw out of its error handlers: exceptions unwind through its frames.
target_compile_options(jpeg_decoder PRIVATE -w -fexceptions)

# The encoder's own sources, for tests that write the JPEG forms other
# writers do not; it shares the decoder's common parts.
if(REMARKON_TESTS)
  set(JPEG_ENCODER_SOURCES jcapimin.c jcapistd.c jccoefct.c jccolor.c jcdctmgr.c jchuff.c jcicc.c jcinit.c
    jcmainct.c jcmarker.c jcmaster.c jcparam.c jcphuff.c jcprepct.c jcsample.c jctrans.c jdatadst.c
    jfdctflt.c jfdctfst.c jfdctint.c)
  list(TRANSFORM JPEG_ENCODER_SOURCES PREPEND ${JPEG_SRC}/)
  add_library(jpeg_encoder STATIC ${JPEG_ENCODER_SOURCES})
  target_include_directories(jpeg_encoder PRIVATE ${JPEG_CONFIG_DIR} ${JPEG_SRC})
  target_link_libraries(jpeg_encoder PUBLIC jpeg_decoder)
  target_compile_options(jpeg_encoder PRIVATE -w -fexceptions)
endif()

# libpng: reads and writes PNG row by row over the zlib above, in C without
# the SIMD paths of any architecture, configured by the prebuilt header the
# source package ships (what its own default build would write).
remarkon_find_source(PNG_SRC "libpng1.6-*")
set(PNG_CONFIG_DIR ${CMAKE_BINARY_DIR}/libpng-config)
configure_file(${PNG_SRC}/scripts/pnglibconf.h.prebuilt ${PNG_CONFIG_DIR}/pnglibconf.h COPYONLY)
foreach(h png.h pngconf.h)
  configure_file(${PNG_SRC}/${h} ${PNG_CONFIG_DIR}/${h} COPYONLY)
endforeach()
set(PNG_SOURCES png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c
  pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
list(TRANSFORM PNG_SOURCES PREPEND ${PNG_SRC}/)
add_library(png_codec STATIC ${PNG_SOURCES})
target_include_directories(png_codec PRIVATE ${PNG_CONFIG_DIR} ${PNG_SRC})
target_compile_definitions(png_codec PRIVATE PNG_ARM_NEON_OPT=0 PNG_POWERPC_VSX_OPT=0 PNG_MIPS_MSA_OPT=0
  PNG_INTEL_SSE_OPT=0)
# Its callers throw out of its error handler: exceptions unwind through its frames.
target_compile_options(png_codec PRIVATE -w -fexceptions)
target_link_libraries(png_codec PUBLIC ZLIB::ZLIB)
# Only the sources that call the library see its headers.
function(remarkon_use_png_headers)
  set_property(SOURCE ${ARGN} APPEND PROPERTY INCLUDE_DIRECTORIES ${PNG_CONFIG_DIR})
endfunction()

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
