// A background script as the web application's origin serves it.
var place = locationPolyfill();
setTimeout(function (what) {
    reporter.report('served ' + what + ' from ' + place.host);
}, 1000, 'timeout');
reporter.report('served script ran');
//# sourceMappingURL=background.js.map