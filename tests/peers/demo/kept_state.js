'use strict';
// A demo peer's changes are in its data folder when the request that made them is answered: the
// state is saved just before the answer's head goes out, so a client holding its answer may
// stop the peer at once and find the change after the next start. Requests other than GET
// change the state; a GET that changes it (an upload finished by its poll, a copy by its
// monitor) says so with `changedState(res)`.

const changed = Symbol('changed state');

// `save()` writes the state; `when(req)` (default: every request) picks the requests that may
// change it.
function saveBeforeAnswer(req, res, save, when = () => true) {
  const writeHead = res.writeHead;
  res.writeHead = function writeHeadOnceSaved(...args) {
    res.writeHead = writeHead;
    if (res[changed] || (req.method !== 'GET' && when(req))) save();
    return writeHead.apply(this, args);
  };
}

function changedState(res) {
  res[changed] = true;
}

module.exports = { saveBeforeAnswer, changedState };
