# A client library that answers as an InterBase-era server would, over the real one (tests load it
# through HALVORIS_FBCLIENT; HALVORIS_OLD_SERVER picks the server).
if(NOT WIN32)
  add_library(halvoris_old_server_client MODULE ${CMAKE_CURRENT_LIST_DIR}/old_server_client.cpp)
  target_include_directories(halvoris_old_server_client PRIVATE ${FIREBIRD_INCLUDE_DIR})
  target_link_libraries(halvoris_old_server_client PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(halvoris_old_server_client PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default
                                                              LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
  set(HALVORIS_OLD_SERVER_CLIENT ${CMAKE_BINARY_DIR}/testkit/halvoris_old_server_client.so CACHE INTERNAL
      "the old-server client library")
endif()

# Which server that library stands in for, as the tests see it (old_server.h).
add_library(halvoris_testkit_old_server STATIC ${CMAKE_CURRENT_LIST_DIR}/old_server.cpp)
