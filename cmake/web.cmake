# The web build (emscripten): the same interpreter and virtual PC, with the
# browser page as its host. scripts/build-web.sh configures it; it passes
# the font source made by a native build of make_fonts (LECTERN_FONT_SOURCE)
# and the unpacked source of libx86emu (LECTERN_X86EMU_SOURCE), since
# neither a native tool nor a Debian library can be used from here.
enable_language(C)
# Debian's emscripten finds its acorn module among Debian's node modules,
# whoever runs the build.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")

if(NOT LECTERN_FONT_SOURCE OR NOT EXISTS "${LECTERN_FONT_SOURCE}")
  message(FATAL_ERROR "The web build needs the font source made natively: run scripts/build-web.sh")
endif()
if(NOT LECTERN_X86EMU_SOURCE OR NOT EXISTS "${LECTERN_X86EMU_SOURCE}/include/x86emu.h")
  message(FATAL_ERROR "The web build needs the source of libx86emu: run scripts/build-web.sh")
endif()

file(GLOB X86EMU_SOURCES ${LECTERN_X86EMU_SOURCE}/*.c)
add_library(x86emu STATIC ${X86EMU_SOURCES} ${CMAKE_SOURCE_DIR}/src/host/web/missing_services.c)
target_include_directories(x86emu PUBLIC ${LECTERN_X86EMU_SOURCE}/include)
# Its warnings are its own; its port I/O is never reached, since lectern
# serves every port itself.
target_compile_options(x86emu PRIVATE -w)

# libpng is not there: screenshots are written as stored PNG files.
list(FILTER LECTERN_SOURCES EXCLUDE REGEX "/host/png_writer\\.cpp$")
# Nor is libchafa: a terminal shows text modes alone.
list(FILTER LECTERN_SOURCES EXCLUDE REGEX "/host/(terminal_chafa|chafa_api)\\.cpp$")
list(APPEND LECTERN_SOURCES ${CMAKE_SOURCE_DIR}/src/host/web/terminal_without_chafa.cpp)
add_library(lectern_lib STATIC ${LECTERN_SOURCES} ${LECTERN_FONT_SOURCE})
target_include_directories(lectern_lib PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lectern_lib PUBLIC x86emu)

set(LECTERN_WEB_LINK_FLAGS
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=16MB)

# The page: lectern.js and lectern.wasm. Every wait of the lesson (keys,
# time limits, notes, delays) and the regular looks at the page from long
# computations yield to the browser through Asyncify.
add_executable(lectern ${CMAKE_SOURCE_DIR}/src/web_main.cpp ${CMAKE_SOURCE_DIR}/src/host/web/no_commands.c)
target_link_libraries(lectern PRIVATE lectern_lib)
target_link_options(lectern PRIVATE ${LECTERN_WEB_LINK_FLAGS}
  -sMODULARIZE=1 -sEXPORT_NAME=createLectern -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  # Lines run from the cache never wait (Machine::hold_pumps): left out of
  # Asyncify's instrumentation, they run at full speed.
  "-sASYNCIFY_REMOVE=['*run_compiled_lines*']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','callMain','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "-sEXPORTED_FUNCTIONS=['_main','_lectern_key','_lectern_text','_lectern_screen_text','_malloc','_free']")

# The same interpreter as a command-line program under Node, with the host's
# own files: the end-to-end program tests run it as they run lectern.
add_executable(lectern_cli ${CMAKE_SOURCE_DIR}/src/main.cpp ${CMAKE_SOURCE_DIR}/src/host/web/node_commands.c)
target_link_libraries(lectern_cli PRIVATE lectern_lib)
target_link_options(lectern_cli PRIVATE ${LECTERN_WEB_LINK_FLAGS} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  --pre-js ${CMAKE_SOURCE_DIR}/src/host/web/node_environment.js)
set_property(TARGET lectern_cli APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/node_environment.js)
set_target_properties(lectern_cli PROPERTIES OUTPUT_NAME lectern-cli)
file(WRITE ${CMAKE_BINARY_DIR}/lectern-node
  "#!/bin/sh\n"
  "# Runs the web build's interpreter under Node as lectern would run natively.\n"
  "exec node --no-experimental-fetch \"$(dirname \"$0\")/lectern-cli.js\" \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/lectern-node PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The page's own files beside lectern.js.
set(LECTERN_PAGE_FILES index.html lectern-page.js lectern-page.css)
foreach(page_file ${LECTERN_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/src/host/web/${page_file} ${CMAKE_BINARY_DIR}/${page_file} COPYONLY)
endforeach()
