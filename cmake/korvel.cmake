# One static library per subsystem folder: every .cpp/.h of the folder, its tests
# from tests/*.cpp in one GoogleTest binary, and its schema.sql/seed.sql collected
# for the shipped database.

set(KORVEL_PCH_HEADERS
  <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime>
  <QDir> <QFile> <QFileInfo> <QWidget> <QDialog> <QLabel> <QLineEdit> <QComboBox>
  <QPushButton> <QTableWidget> <QHeaderView> <QBoxLayout> <memory> <vector> <string>
  <functional> <optional>)
# The rooms below the frame (storage/, formats/) know no widgets.
set(KORVEL_CORE_PCH_HEADERS
  <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime>
  <QDir> <QFile> <QFileInfo> <memory> <vector> <string> <functional> <optional>)

set_property(GLOBAL PROPERTY KORVEL_SQL_FILES "")

# Adds the GoogleTest binary of a library from the .cpp files under tests/.
function(korvel_tests name)
  cmake_parse_arguments(A "BELOW_FRAME" "" "DEPENDS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPENDS} GTest::gtest Qt6::Test)
  if(A_BELOW_FRAME)
    target_precompile_headers(${name}_tests PRIVATE ${KORVEL_CORE_PCH_HEADERS} <gtest/gtest.h>)
  else()
    target_precompile_headers(${name}_tests PRIVATE ${KORVEL_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVEL_SHIPPED_DB=${KORVEL_SHIPPED_DB}")
endfunction()

# A room below the frame: no file of it includes a header of app_frame/ or of
# Qt Widgets, and its library links no Qt Widgets. Checked now (configure) and by
# the test room_below_frame_<name>, which runs the same scan.
function(korvel_check_room name)
  set(script ${PROJECT_SOURCE_DIR}/cmake/korvel_check_room.cmake)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOM=${CMAKE_CURRENT_SOURCE_DIR} -P ${script}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${name}: ${out}")
  endif()
  foreach(lib IN LISTS A_DEPENDS)
    if(lib MATCHES "Widgets|Charts|app_frame")
      message(FATAL_ERROR "${name} is below the frame and may not link ${lib}")
    endif()
  endforeach()
  add_test(NAME room_below_frame_${name}
           COMMAND ${CMAKE_COMMAND} -DROOM=${CMAKE_CURRENT_SOURCE_DIR} -P ${script})
endfunction()

# A subsystem of Korvel: library, tests (with the shared test support and the
# shipped database), and its SQL files. BELOW_FRAME: a room under app_frame
# (storage/, formats/), precompiled without widget headers and refused at
# configure time when one of its files includes a header of the frame or of Qt
# Widgets (korvel_check_room.cmake, also a test).
function(korvel_subsystem name)
  cmake_parse_arguments(A "BELOW_FRAME" "" "DEPENDS" ${ARGN})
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
  if(A_BELOW_FRAME)
    target_precompile_headers(${name} PRIVATE ${KORVEL_CORE_PCH_HEADERS})
    korvel_check_room(${name})
  else()
    target_precompile_headers(${name} PRIVATE ${KORVEL_PCH_HEADERS})
  endif()

  if(A_BELOW_FRAME)
    # Linked with the room alone (and the rooms below it): what would reach
    # above does not link.
    korvel_tests(${name} BELOW_FRAME DEPENDS GTest::gtest_main)
    return()
  endif()
  korvel_tests(${name} DEPENDS korvel_test_support)
  if(TARGET ${name}_tests)
    add_dependencies(${name}_tests shipped_db)
  endif()
endfunction()
