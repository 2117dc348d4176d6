// Runs inside the game's module before it starts: the user's data directory lives in the page's
// IndexedDB. It is read before the game's main runs, and mirrored back after every write the game
// completes (Module.swlPersist, called from the C++ side), one pass at a time.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/home/web_user/.local/share/swarmline';
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('swl-userdata');
  FS.syncfs(true, function (err) {
    if (err) console.warn('saved progress could not be read: ' + err);
    removeRunDependency('swl-userdata');
  });
  var running = false, again = false;
  function pass() {
    running = true;
    again = false;
    FS.syncfs(false, function (err) {
      if (err) console.warn('progress could not be saved: ' + err);
      running = false;
      if (again) pass();
      else Module['swlPersisted'] = (Module['swlPersisted'] || 0) + 1;
    });
  }
  Module['swlPersist'] = function () {
    if (running) again = true;
    else pass();
  };
});
