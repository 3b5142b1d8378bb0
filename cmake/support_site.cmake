# The support site's address, made from its one setting, the host. The scheme is added here and
# nowhere else; the menu and the page each add the fixed path "/support" and their fragment.
# Anything but a plain host name (a scheme, a port, a path, a trailing "/" or ".") would change
# what those addresses mean, so it stops the configure step.
function(sparvel_support_site host out_var)
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  if(NOT host MATCHES "^${label}(\\.${label})*$")
    message(FATAL_ERROR
      "SPARVEL_SUPPORT_HOST is \"${host}\", which is not a plain host name. Give the host of "
      "the support site alone, such as sparvel.app: letters, digits and inner hyphens, in "
      "labels joined by dots, with no scheme, port or path (https:// and /support are added).")
  endif()
  set(${out_var} "https://${host}" PARENT_SCOPE)
endfunction()
