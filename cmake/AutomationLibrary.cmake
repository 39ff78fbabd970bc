# add_automation_library(target sources...)
#
# Builds an automation library: a shared library exporting only the four
# entry points (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
# DllUnregisterServer). Everything else, its own code and the static libraries
# it links, stays hidden, so several such libraries loaded into one process
# never resolve one another's symbols. The sources define ServedClasses().
function(add_automation_library target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE automation_server)
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
endfunction()
