,invoke:(action)=>{
  if (action === "close") {
    // The same event the host sends on a system close request, so both paths
    // end in the page's one close handler.
    return Promise.resolve(window.dispatchEvent(new Event("velto-close-request")));
  }
  return hostInvoke("velto_window", { action });
}})
// The rest of this file runs inside the wrapper the host builds around the
// title-bar script: "(()=>{" + titlebar.js + ";const boot=()=>mountVeltoTitlebar(
// {appName:" + name + <this file> + "})();". It is a fragment, not a module.
;const hostChannel = (() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.sarnInvoke;
  return channel ? channel.postMessage.bind(channel) : null;
})();
function hostInvoke(command, args) {
  if (!hostChannel) {
    return Promise.reject("The desktop host is not available");
  }
  let sent;
  try {
    sent = hostChannel({ cmd: String(command), args: args === undefined ? {} : args });
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
  // Rejections carry the host's error text.
  return Promise.resolve(sent).catch((error) => {
    throw error instanceof Error ? error.message : String(error);
  });
}
if (veltoTitlebarAllowed()) {
  window.__VELTO_HOST__ = Object.freeze({ invoke: (command, args) => hostInvoke(command, args) });
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", boot, { once: true });
  } else {
    boot();
  }
}
