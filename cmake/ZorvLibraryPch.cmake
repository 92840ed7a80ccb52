# zorv_share_poco_library_pch()
# Poco's JSON, Dynamic and Net headers are the heaviest that the system's libraries parse: some
# five seconds of every translation unit that includes them, more than most of the units' own
# code. With unity batches of 64 sources a library is mostly one translation unit, so a header
# precompiled for each library would only move that parse; the static libraries on Poco are
# compiled with one set of flags, so they all reuse one header, precompiled once by `brax` (the
# library they reach Poco through) with what `brax` links. Called once every component is added:
# each static library that reaches Poco, has the definitions and options of `brax` and has no
# precompiled header of its own reuses it. Test programs have theirs (cmake/ZorvTesting.cmake).

# The Poco headers that the precompiled headers of the libraries and of the test programs on
# Poco hold.
set(ZORV_POCO_PCH_HEADERS
  <Poco/Dynamic/Var.h> <Poco/Exception.h> <Poco/JSON/Array.h> <Poco/JSON/Object.h> <Poco/JSON/Parser.h>
  <Poco/Net/HTTPClientSession.h> <Poco/Net/HTTPRequest.h> <Poco/Net/HTTPResponse.h>
  <Poco/Net/HTTPServer.h> <Poco/Net/HTTPServerRequest.h> <Poco/Net/HTTPServerResponse.h>
  <Poco/Net/WebSocket.h> <Poco/URI.h>)

# Appends the targets of `dir` and of its subdirectories to the variable `out`.
function(zorv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zorv_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zorv_share_poco_library_pch)
  if(NOT TARGET brax)
    return()
  endif()
  target_precompile_headers(brax PRIVATE ${ZORV_POCO_PCH_HEADERS}
    <algorithm> <atomic> <chrono> <condition_variable> <functional> <map> <memory> <mutex> <string> <vector>)
  zorv_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "brax" OR NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    # Definitions or options other than the header's (those every target of the tree gets)
    # would not match it, which the compiler refuses.
    set(differs FALSE)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS)
      get_property(value TARGET ${target} PROPERTY ${property})
      get_property(header_value TARGET brax PROPERTY ${property})
      if(NOT "${value}" STREQUAL "${header_value}")
        set(differs TRUE)
      endif()
    endforeach()
    foreach(property PRECOMPILE_HEADERS PRECOMPILE_HEADERS_REUSE_FROM)
      get_property(value TARGET ${target} PROPERTY ${property})
      if(value)
        set(differs TRUE)
      endif()
    endforeach()
    if(differs)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT libraries)
      continue()
    endif()
    list(FILTER libraries EXCLUDE REGEX "^(\\$<|::@)")
    zorv_poco_user(poco_lib ${libraries})
    if(poco_lib)
      target_precompile_headers(${target} REUSE_FROM brax)
    endif()
  endforeach()
endfunction()
