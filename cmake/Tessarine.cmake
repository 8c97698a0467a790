# Shared build settings for every Tessarine target.

function(tessarine_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -pedantic)
    if(TESSARINE_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(TESSARINE_RELATIVE_PATHS)
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  endif()
  if(TESSARINE_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(TESSARINE_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# tessarine_library(name folder [deps...]): the objects of every .cpp directly in `folder`.
# Components register themselves from their own source files, so the libraries are object libraries:
# an executable takes every object, including those nothing refers to by name. An object library
# passes its objects only to what links it directly, so executables list every library they use.
function(tessarine_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tessarine_target_options(${name})
endfunction()

# Every game library, in dependency order.
set(TESSARINE_GAME_LIBS tess_core tess_platform tess_services tess_texture tess_puzzle tess_gameplay
    tess_generation tess_navigation tess_ads tess_together CACHE INTERNAL "")

function(tessarine_link_libs target)
  foreach(lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  tessarine_target_options(${target})
endfunction()

# The whole game: every game library plus the named extras (a host).
function(tessarine_link_game target)
  tessarine_link_libs(${target} ${TESSARINE_GAME_LIBS} ${ARGN})
endfunction()
