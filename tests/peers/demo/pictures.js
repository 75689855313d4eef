'use strict';
// A small picture of a page (48 x 64 pixels) as a whole PNG: the thumbnail or preview a storage
// fake answers, so that the program decodes what a service sends.

const pagePng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAADAAAABACAIAAADTQmMRAAAAYklEQVR42u3UoQ1AIQxAQfYfAM0ACCSaxYAZSH5+IUeKP9G+1PoINWn/GeYBAQEBAd0MyqV+OveD7BAQkA7pEBCQDumQHQIC0iEdAgLSobPbfgVkh4CAdEiHgICAgP4DhZoFu5en6Jwlg7IAAAAASUVORK5CYII=',
  'base64');

module.exports = { pagePng };
