# One static library per subsystem folder: every .cpp/.h of the folder, its tests
# from tests/*.cpp in one GoogleTest binary, and its schema.sql/seed.sql collected
# for the shipped database.

set(KORVEL_PCH_HEADERS
  <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime>
  <QDir> <QFile> <QFileInfo> <QWidget> <QDialog> <QLabel> <QLineEdit> <QComboBox>
  <QPushButton> <QTableWidget> <QHeaderView> <QBoxLayout> <memory> <vector> <string>
  <functional> <optional>)

set_property(GLOBAL PROPERTY KORVEL_SQL_FILES "")

# Adds the GoogleTest binary of a library from the .cpp files under tests/.
function(korvel_tests name)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPENDS} GTest::gtest Qt6::Test)
  target_precompile_headers(${name}_tests PRIVATE ${KORVEL_PCH_HEADERS} <gtest/gtest.h>)
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVEL_SHIPPED_DB=${KORVEL_SHIPPED_DB}")
endfunction()

# A subsystem of Korvel: library, tests (with the shared test support and the
# shipped database), and its SQL files.
function(korvel_subsystem name)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  foreach(f schema.sql seed.sql)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      set_property(GLOBAL APPEND PROPERTY KORVEL_SQL_FILES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
  endforeach()

  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY KORVEL_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
  target_precompile_headers(${name} PRIVATE ${KORVEL_PCH_HEADERS})

  korvel_tests(${name} DEPENDS korvel_test_support)
  if(TARGET ${name}_tests)
    add_dependencies(${name}_tests shipped_db)
  endif()
endfunction()
