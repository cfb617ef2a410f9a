# One static library per source folder, built from the folder's own *.cpp
# (not its sub-folders, so a motif/ sub-folder is a library of its own), and
# one GoogleTest executable from its tests/.
# FOLDERS adds further folders to the same library, for subsystems that hold
# each other's types.
set(PV_ALL_LIBRARIES "" CACHE INTERNAL "")

function(pv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(pv_library name folder)
  cmake_parse_arguments(PV "" "" "DEPS;TEST_DEPS;TEST_ENV;FOLDERS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  set(sources "")
  set(headers "")
  set(tests "")
  foreach(f ${folder} ${PV_FOLDERS})
    set(d ${CMAKE_SOURCE_DIR}/${f})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    file(GLOB h CONFIGURE_DEPENDS ${d}/*.h)
    file(GLOB t CONFIGURE_DEPENDS ${d}/tests/*_test.cpp ${d}/tests/*_support.cpp)
    list(APPEND sources ${s})
    list(APPEND headers ${h})
    list(APPEND tests ${t})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${PV_DEPS})
    pv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${PV_DEPS})
  endif()
  set(PV_ALL_LIBRARIES ${name} ${PV_ALL_LIBRARIES} CACHE INTERNAL "")

  if(PV_BUILD_TESTS)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} ${PV_TEST_DEPS} pv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        PV_TEST_DATA_DIR="${dir}/tests/data"
        PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      pv_warnings(${name}_tests)
      if(ASAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 at -O1 with the sanitizers warns of members of libstdc++'s
        # own std::regex executor as maybe uninitialized where the tests use
        # a regex; the plain tree checks the tests' code with the warning on.
        target_compile_options(${name}_tests PRIVATE -Wno-maybe-uninitialized)
      endif()
      set(env_props "")
      if(PV_TEST_ENV)
        set(env_props ENVIRONMENT "${PV_TEST_ENV}")
      elseif(PV_LEAK_TEST_ENV)
        set(env_props ENVIRONMENT "${PV_LEAK_TEST_ENV}")
      endif()
      # The sanitizers make the camera solve's tests several times slower, and
      # a busy machine slower again: their build gives each test longer.
      set(test_timeout 300)
      if(ASAN)
        set(test_timeout 900)
      endif()
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${test_timeout} ${env_props})
    endif()
  endif()
endfunction()
