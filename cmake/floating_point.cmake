# The floating-point rules of every build that simulates: native release,
# debug, sanitizers, clang, the browser and ARM64 all compile the engine, the
# game and Box2D with these, so that the same taps give the same bits on
# every machine (docs/determinism.md). Included before any target, so that
# everything built here, Box2D included, gets them.
#   -ffp-contract=off  no fused multiply-add: GCC fuses a*b+c on ARM64 by
#                      default, which rounds once where x86-64 rounds twice
#   -fno-fast-math     no reassociation, no flush of subnormals, NaN kept
#   SSE2 arithmetic    on x86, never the x87 unit's wider registers
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
