window.dispatchEvent(new Event("velto-close-request"))
