# The Windows build is the shipped one, and installer authors count its bytes: everything that goes
# into the plug-in (and the tests, which run the same code) is optimised for size, and the linker
# drops every function and datum nothing refers to.
if(WIN32)
  add_compile_options(-Os -ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
