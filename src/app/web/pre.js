// Runs inside the game's module before main: the page's query becomes the
// program's arguments, the settings folder is mounted on the browser's
// persistent storage (IndexedDB) and loaded before main starts, and the
// page gets the hooks the program calls.
(function () {
  var params = new URLSearchParams(window.location.search);
  var args = [];
  params.forEach(function (value, key) { args.push(key + '=' + value); });
  Module['arguments'] = args;
  // A test's network has no route out, and the browser then reports offline.
  if (params.get('online') === '1') Module['orbitForceOnline'] = true;

  var saving = false, again = false;
  Module['orbitSaveStorage'] = function () {
    if (saving) { again = true; return; }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.error('orbithop: cannot save the settings: ' + err);
      else console.log('orbithop: settings saved');
      if (again) { again = false; Module['orbitSaveStorage'](); }
    });
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // SDL_GetPrefPath answers a folder under /libsdl.
    FS.mkdir('/libsdl');
    FS.mount(IDBFS, {}, '/libsdl');
    addRunDependency('orbit-settings');
    FS.syncfs(true, function (err) {
      if (err) console.error('orbithop: cannot load the settings: ' + err);
      removeRunDependency('orbit-settings');
    });
  });
})();
