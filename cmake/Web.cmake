# The tool for the web page: vortalix.js and vortalix.wasm, one fresh
# instance of the module for each run, then vortalix.html with both inside
# (web/inline.py). Built with emscripten: emcmake cmake -S . -B build-web.
#
# Memory is fixed, and malloc says no with a null pointer when it is full,
# so that a run out of memory fails with the tool's own numbers. The module
# runs in the page's worker and, for the tests of web/tests, under node.
set(VORTALIX_WEB_MEMORY 8388608 CACHE STRING "The module's memory in bytes, fixed")
target_compile_options(vortalix_core PUBLIC -Os)
target_link_options(vortalix PRIVATE -Os
  -sMODULARIZE=1 -sEXPORT_NAME=createVortalix -sENVIRONMENT=worker,node
  -sINITIAL_MEMORY=${VORTALIX_WEB_MEMORY} -sALLOW_MEMORY_GROWTH=0 -sABORTING_MALLOC=0
  -sTOTAL_STACK=1048576 -sEXIT_RUNTIME=1 -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0
  "-sEXPORTED_RUNTIME_METHODS=[]")

# Debian's emscripten runs node on the link's JavaScript, and its node finds
# the modules of emscripten's tools (acorn) only there.
set(VORTALIX_WEB_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds emscripten's modules")
set_property(TARGET vortalix PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=${VORTALIX_WEB_NODE_PATH}")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VORTALIX_PAGE_PARTS
  ${PROJECT_SOURCE_DIR}/web/inline.py ${PROJECT_SOURCE_DIR}/web/page.html
  ${PROJECT_SOURCE_DIR}/web/screen.js ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/worker.js)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/vortalix.html
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/web/inline.py
    --web ${PROJECT_SOURCE_DIR}/web --module $<TARGET_FILE_DIR:vortalix>/vortalix
    --version ${PROJECT_VERSION} --output ${PROJECT_BINARY_DIR}/vortalix.html
  DEPENDS vortalix ${VORTALIX_PAGE_PARTS}
  COMMENT "Inlining the module into vortalix.html")
add_custom_target(vortalix_page ALL DEPENDS ${PROJECT_BINARY_DIR}/vortalix.html)
