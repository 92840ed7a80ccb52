# The host's audio side (bt-stack/host/AudioPump), which quenta-host links, and its test against
# the linked library. Included by bt-stack/CMakeLists.txt.
pkg_check_modules(QUENTA_HOST_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(quenta_audio_pump STATIC host/AudioPump.cpp)
target_include_directories(quenta_audio_pump PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include
  $<TARGET_PROPERTY:stackkit,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(quenta_audio_pump PUBLIC PkgConfig::QUENTA_HOST_ALSA Threads::Threads ${CMAKE_DL_LIBS})

zorv_add_gtest(quenta_audio_pump_tests THREADED
  SOURCES host/tests/AudioPumpTest.cpp
  LIBS quenta_audio_pump quenta stackkit_control zorv_testsupport)

# quenta-host run as a program against the fake controller, driven through its standard input.
zorv_add_gtest(quenta_host_process_tests THREADED
  SOURCES host/tests/HostProcessTest.cpp
  LIBS btcontroller zorv_testsupport PkgConfig::STACKKIT_SBC)
if(TARGET quenta_host_process_tests)
  target_compile_definitions(quenta_host_process_tests PRIVATE
    QUENTA_HOST_PROGRAM="$<TARGET_FILE:quenta-host>" QUENTA_LIBRARY_FILE="$<TARGET_FILE:quenta>")
  add_dependencies(quenta_host_process_tests quenta-host quenta)
endif()
