# cmake -DROOM=<folder> -P korvel_check_room.cmake
# Fails when a file of the room (its tests included) includes a header of the
# frame (app_frame/) or of Qt Widgets: what lies below the frame tells, and the
# frame shows.
file(GLOB_RECURSE files ${ROOM}/*.h ${ROOM}/*.cpp)
set(found "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "[\"<]app_frame/"
       OR line MATCHES "[\"<]QtWidgets"
       OR line MATCHES "<Q(Widget|Dialog|MessageBox|Application|AbstractButton|Label|LineEdit|PushButton|TableWidget|ComboBox|MainWindow|FileDialog|InputDialog)>")
      file(RELATIVE_PATH rel ${ROOM} ${f})
      string(APPEND found "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes from above the room:\n${found}")
endif()
