# The sanitizer build (make test) instruments everything we compile, so a
# fault in core code shows up in whichever test exercises it.
if(TAVLO_SANITIZE)
  # -g1 (after the build type's -g) keeps what a backtrace needs, functions
  # with file and line, and drops the variables' descriptions: a fifth less
  # compile time and a quarter of the object size.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
  # Every test and benchmark links the whole core with debug info; compressed,
  # a worktree's test build takes a third of the disk.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
