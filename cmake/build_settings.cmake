# Build settings: addresses and identifiers baked into the game. Each one is
# a cache variable here, an environment variable at run time and a flag of
# the game programs, in that order of precedence (the flag wins).
set(ORBIT_RECORDS_URL "http://127.0.0.1:8723" CACHE STRING "Records server base address")
set(ORBIT_FACEBOOK_URL "https://www.facebook.com/orbithop" CACHE STRING "Maker's Facebook page")
set(ORBIT_INSTAGRAM_URL "https://www.instagram.com/orbithop" CACHE STRING "Maker's Instagram page")
set(ORBIT_MORE_GAMES_URL "https://play.google.com/store/apps/developer?id=OrbitHop" CACHE STRING "Maker's other games")
set(ORBIT_AD_UNIT_MENU "ca-app-pub-orbithop/menu" CACHE STRING "Interstitial unit shown in the menu")
set(ORBIT_AD_UNIT_GAMEPLAY "ca-app-pub-orbithop/gameplay" CACHE STRING "Interstitial unit shown after losses")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
