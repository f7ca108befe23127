# The sanitizer build (make test) instruments everything we compile, so a
# fault in core code shows up in whichever test exercises it.
if(TAVLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every test and benchmark links the whole core with debug info; compressed,
  # a worktree's test build takes a third of the disk.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
