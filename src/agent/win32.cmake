# The agent's Win32 backend: each function of os.h is one Win32 call. Included by this folder's
# CMakeLists.txt in the Windows build, after the sparvel-hook target exists.
target_sources(sparvel-hook PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_power.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_win32_system.cpp)
target_compile_definitions(sparvel-hook PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(sparvel-hook PRIVATE powrprof wtsapi32 ole32 uuid user32 shell32)
# GUI subsystem: no console window; MinGW still enters through main.
set_target_properties(sparvel-hook PROPERTIES WIN32_EXECUTABLE ON)
