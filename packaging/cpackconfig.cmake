# Read by cpack before it makes each package. The Debian packages'
# descriptions hold their own first line, the synopsis: without the project's
# summary the DEB generator no longer puts that before each of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
