// Sarn Time title bar: the frame of the frameless window, drawn by the page.
//
// A classic script the host injects into every document before any page
// script runs. It only defines functions; the host's boot code decides when
// (and whether) to mount. The host wraps this text as
//   (()=>{ <this file> ;const boot=()=>mountVeltoTitlebar({appName:"…",invoke:…}) … })();
// so everything here must stay valid inside an arrow function body: no module
// syntax, no top-level return.
//
// Styling lives in the interface's stylesheet: the page's policy allows no
// inline styles, so nothing here touches the style attribute.

function veltoTitlebarAllowed() {
  let top = false;
  try {
    top = window.top === window;
  } catch (_) {
    top = false;
  }
  if (!top) return false;
  const { protocol, hostname } = window.location;
  if (protocol === "sarn:") return hostname === "localhost";
  if (protocol === "http:" || protocol === "https:") return hostname === "sarn.localhost";
  return false;
}

function mountVeltoTitlebar(options) {
  const existing = document.querySelector("[data-velto-titlebar]");
  if (existing) return window.__VELTO_TITLEBAR__;
  if (!veltoTitlebarAllowed() || !document.body) return undefined;

  const appName = String((options && options.appName) || "");
  const invoke = options && options.invoke;
  const svgNs = "http://www.w3.org/2000/svg";
  const unavailable = "Window control unavailable. Use the desktop window menu.";
  const iconPaths = {
    back: "M14 6l-6 6 6 6M8 12h12",
    forward: "M10 6l6 6-6 6M4 12h12",
    minimize: "M5 12h14",
    maximize: "M6 6h12v12H6z",
    restore: "M8 8h10v10H8zM6 15H4V4h11v2",
    close: "M6 6l12 12M18 6L6 18",
  };
  const edges = [
    "north", "south", "east", "west",
    "north-east", "north-west", "south-east", "south-west",
  ];
  const noop = () => {};
  const root = document.documentElement;

  let maximized;
  let disposed = false;
  let refreshTimer = 0;
  let handlers = { back: noop, forward: noop };

  const icon = (name) => {
    const svg = document.createElementNS(svgNs, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("width", "24");
    svg.setAttribute("height", "24");
    svg.setAttribute("fill", "none");
    svg.setAttribute("stroke", "currentColor");
    svg.setAttribute("stroke-width", "1.6");
    svg.setAttribute("stroke-linecap", "round");
    svg.setAttribute("stroke-linejoin", "round");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    const path = document.createElementNS(svgNs, "path");
    path.setAttribute("d", iconPaths[name]);
    svg.appendChild(path);
    return svg;
  };

  const setLabel = (button, label, iconName) => {
    button.setAttribute("aria-label", label);
    button.title = label;
    button.replaceChildren(icon(iconName));
  };

  const button = (label, iconName, extraClass) => {
    const b = document.createElement("button");
    b.type = "button";
    b.className = extraClass ? "velto-window-button " + extraClass : "velto-window-button";
    setLabel(b, label, iconName);
    return b;
  };

  const header = document.createElement("header");
  header.className = "velto-titlebar";
  header.setAttribute("data-velto-titlebar", "");
  header.setAttribute("aria-label", appName + " window");

  const nav = document.createElement("nav");
  nav.className = "velto-titlebar-navigation";
  nav.setAttribute("aria-label", "Window navigation");
  const backButton = button("Back", "back");
  const forwardButton = button("Forward", "forward");
  backButton.disabled = true;
  forwardButton.disabled = true;
  backButton.addEventListener("click", () => handlers.back());
  forwardButton.addEventListener("click", () => handlers.forward());
  nav.append(backButton, forwardButton);

  const drag = document.createElement("div");
  drag.className = "velto-titlebar-drag";
  drag.setAttribute("data-velto-drag", "");
  drag.textContent = appName;

  const controls = document.createElement("div");
  controls.className = "velto-window-controls";
  const minimizeButton = button("Minimize window", "minimize");
  const maximizeButton = button("Maximize window", "maximize");
  const closeButton = button("Close window", "close", "velto-window-close");
  controls.append(minimizeButton, maximizeButton, closeButton);

  const status = document.createElement("span");
  status.className = "velto-window-status";
  status.setAttribute("role", "status");

  header.append(nav, drag, controls, status);

  const applyMaximized = (value) => {
    maximized = value;
    root.setAttribute("data-velto-maximized", value ? "true" : "false");
    if (value) setLabel(maximizeButton, "Restore window", "restore");
    else setLabel(maximizeButton, "Maximize window", "maximize");
    status.textContent = "";
  };

  // Every action goes through invoke asynchronously; only an answer that
  // carries a boolean `maximized` changes the bar, and any failure (thrown or
  // rejected) is announced in the status element.
  const run = (action) =>
    Promise.resolve()
      .then(() => {
        if (typeof invoke !== "function") throw new Error("no window bridge");
        return invoke(action);
      })
      .then(
        (answer) => {
          if (disposed) return;
          if (answer && typeof answer === "object" && typeof answer.maximized === "boolean") {
            applyMaximized(answer.maximized);
          }
        },
        () => {
          if (!disposed) status.textContent = unavailable;
        },
      );

  minimizeButton.addEventListener("click", () => run("minimize"));
  maximizeButton.addEventListener("click", () => run("toggle-maximize"));
  closeButton.addEventListener("click", () => run("close"));

  drag.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (target instanceof Element && target.closest("button, a, input, [role='tablist']")) return;
    event.preventDefault();
    run(event.detail === 2 ? "toggle-maximize" : "drag");
  });

  for (const edge of edges) {
    const handle = document.createElement("div");
    handle.className = "velto-window-resize velto-window-resize-" + edge;
    handle.setAttribute("aria-hidden", "true");
    handle.addEventListener("mousedown", (event) => {
      if (event.button !== 0 || maximized === true) return;
      event.preventDefault();
      run("resize-" + edge);
    });
    header.appendChild(handle);
  }

  root.setAttribute("data-velto-desktop", "");
  document.body.insertBefore(header, document.body.firstChild);

  // Maximizing by system keys or snapping only shows up as a viewport resize:
  // ask for the state once the resizing has settled.
  const onResize = () => {
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => {
      refreshTimer = 0;
      run("state");
    }, 80);
  };
  window.addEventListener("resize", onResize);

  const controller = {
    setNavigation(navigation) {
      const next = navigation || {};
      handlers = {
        back: typeof next.back === "function" ? next.back : noop,
        forward: typeof next.forward === "function" ? next.forward : noop,
      };
      backButton.disabled = !next.canBack;
      forwardButton.disabled = !next.canForward;
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      clearTimeout(refreshTimer);
      refreshTimer = 0;
      window.removeEventListener("resize", onResize);
      header.remove();
      root.removeAttribute("data-velto-desktop");
      root.removeAttribute("data-velto-maximized");
      if (window.__VELTO_TITLEBAR__ === controller) delete window.__VELTO_TITLEBAR__;
    },
  };

  window.__VELTO_TITLEBAR__ = controller;
  run("state");
  window.dispatchEvent(new Event("velto-titlebar-ready"));
  return controller;
}

window.mountVeltoTitlebar = mountVeltoTitlebar;
