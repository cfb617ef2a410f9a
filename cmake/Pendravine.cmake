# One static library per source folder, built from the folder's own *.cpp
# (not its sub-folders), and one GoogleTest executable from its tests/.
set(PV_ALL_LIBRARIES "" CACHE INTERNAL "")

function(pv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(pv_library name folder)
  cmake_parse_arguments(PV "" "" "DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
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
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp ${dir}/tests/*_support.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} ${PV_TEST_DEPS} pv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        PV_TEST_DATA_DIR="${dir}/tests/data"
        PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      pv_warnings(${name}_tests)
      set(env_props "")
      if(PV_TEST_ENV)
        set(env_props ENVIRONMENT "${PV_TEST_ENV}")
      endif()
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ${env_props})
    endif()
  endif()
endfunction()
