# Run before the web build: without the npm packages it cannot start, and npm's own message hides the fix.
if(NOT EXISTS "${WEB_DIR}/node_modules/.bin/vite")
  message(FATAL_ERROR "The web interface's npm packages are missing (${WEB_DIR}/node_modules). Run scripts/setup first.")
endif()
