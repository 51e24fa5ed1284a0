# Read by cpack before it makes each package.

# A package holds what its description and its texts name: every program
# and the sample image. A build tree that lacks any of them makes none.
if(CPACK_TOLVCUT_PACKAGE_GAPS)
  message(FATAL_ERROR "this build tree makes no package: it lacks ${CPACK_TOLVCUT_PACKAGE_GAPS}")
endif()

# The Debian packages' descriptions hold their own first line, the synopsis:
# without the project's summary the DEB generator no longer puts that before
# each of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
