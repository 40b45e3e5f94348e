// The live panel, on the workbench page (the panel beside its controls) or
// in the cockpit view (the panel alone, filling the screen): loads /panel,
// follows the server's events, draws on the animation frames and wires the
// zoom, the controls and the tooltip.

import { Controls } from "./controls.js";
import { flightNotice } from "./flight_notice.js";
import { PanelView } from "./panel_view.js";
import { fetchPanel } from "./server.js";
import { HoverTooltip } from "./tooltip.js";
import { ZoomControl } from "./zoom_control.js";

const TOOLTIP_REQUESTS_PER_SECOND = 15;
const RECONNECT_DELAY_MS = 1000;
// On a narrow or upright screen the panel stands above the controls, and
// takes at most this share of the height.
const STACKED_PANEL_SHARE = 0.6;

// For the tests and the measurements: animation frames that drew, and state
// messages taken; and what a person sees of a gauge.
const panelStats = { frames: 0, ticks: 0 };
window.panelStats = panelStats;

const cockpit = document.body.classList.contains("cockpit");
const pane = document.getElementById("panel-pane");
const panelView = new PanelView(document.getElementById("panel"));
window.gaugePicture = (gaugeId) => panelView.pictureOf(gaugeId);
const controls = cockpit ? null : new Controls(document.getElementById("variables"), document.getElementById("failures"));
const tooltip = new HoverTooltip(document.getElementById("tooltip"), TOOLTIP_REQUESTS_PER_SECOND);
const connectionNotice = document.getElementById("connection");
const problemNotice = document.getElementById("problem");
const panelProblems = document.getElementById("panel-problems");
const feedNotice = document.getElementById("feed");
let panelShown = false;
let streamCameBack = false;

// The room the panel has, in CSS pixels: the whole window in the cockpit;
// its pane, or its share of the height where it stands above the controls.
function panelRoom() {
  if (cockpit) return { width: window.innerWidth, height: window.innerHeight };
  const style = getComputedStyle(pane);
  const paddingX = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  const paddingY = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const workspace = pane.parentElement;
  const stacked = getComputedStyle(workspace).flexDirection === "column";
  const notices = [problemNotice, panelProblems].reduce((sum, notice) => sum + (notice.hidden ? 0 : notice.offsetHeight), 0);
  const height = stacked ? workspace.clientHeight * STACKED_PANEL_SHARE : pane.clientHeight;
  return { width: pane.clientWidth - paddingX, height: height - paddingY - notices };
}

const zoom = new ZoomControl(panelView, panelRoom, {
  box: document.getElementById("zoom"),
  fit: document.getElementById("zoom-fit"),
  problem: document.getElementById("zoom-problem"),
});

// Runs `task` now, or once more after the run in progress: however many
// panel events arrive while /panel loads, one more load follows them.
function coalesced(task) {
  let running = null;
  let again = false;
  return () => {
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      do {
        again = false;
        await task();
      } while (again);
      running = null;
    })();
    return running;
  };
}

// What is wrong with the panel file, as the server read it last.
function showPanelProblems(layout) {
  if (!panelProblems) return;
  const lines = [...layout.problems, ...layout.warnings];
  panelProblems.replaceChildren(...lines.map((line) => Object.assign(document.createElement("li"), { textContent: line })));
  panelProblems.hidden = lines.length === 0;
}

// A feed or a replay that drives the readings, and a recording, say so in
// the bar, each tick.
let feedText = "";
function showInputs(inputs) {
  if (!feedNotice) return;
  const { lines, silent } = flightNotice(inputs);
  const text = lines.join("\n");
  if (text === feedText) return;
  feedText = text;
  feedNotice.replaceChildren(...lines.map((line) => Object.assign(document.createElement("span"), { textContent: line })));
  feedNotice.hidden = lines.length === 0;
  feedNotice.classList.toggle("silent", silent);
}

const loadPanel = coalesced(async () => {
  const showHeldReadings = streamCameBack;
  streamCameBack = false;
  try {
    const panel = await fetchPanel();
    await panelView.show(panel);
    showPanelProblems(panel.layout);
    controls?.show(panel, showHeldReadings);
    if (!panelShown) zoom.start();
    else zoom.follow();
    panelShown = true;
    problemNotice.hidden = true;
  } catch (error) {
    problemNotice.textContent = `The panel could not be loaded: ${error.message}`;
    problemNotice.hidden = false;
  }
});
panelView.onNewerVersion = loadPanel;

// EventSource reconnects by itself after a dropped stream; a stream the
// server refused stays closed, and a new one is opened after a pause.
function followEvents() {
  const events = new EventSource("/events");
  events.addEventListener("state", (event) => {
    const state = JSON.parse(event.data);
    panelView.applyState(state, performance.now());
    showInputs(state.inputs);
    controls?.follow(state.inputs);
    panelStats.ticks++;
  });
  events.addEventListener("panel", () => loadPanel());
  events.addEventListener("open", () => {
    if (!connectionNotice.hidden) {
      streamCameBack = true;
      loadPanel();
    }
    connectionNotice.hidden = true;
  });
  events.addEventListener("error", () => {
    connectionNotice.hidden = false;
    if (events.readyState === EventSource.CLOSED) setTimeout(followEvents, RECONNECT_DELAY_MS);
  });
}

function drawFrame(now) {
  if (panelView.draw(now)) panelStats.frames++;
  requestAnimationFrame(drawFrame);
}

// A pointer over a gauge, or a finger on one, asks for the help identifier
// under it.
function followPointer(event) {
  const view = panelView.viewOf(event.target);
  if (!view || !view.showsDial) {
    tooltip.leave();
    return;
  }
  const box = view.element.getBoundingClientRect();
  const pixel = view.dialPixelAt(event.clientX - box.left, event.clientY - box.top);
  tooltip.pointAt(view.gauge.id, pixel, event.clientX, event.clientY);
}

const panelElement = document.getElementById("panel");
panelElement.addEventListener("pointermove", followPointer);
panelElement.addEventListener("pointerdown", followPointer);
panelElement.addEventListener("pointerleave", (event) => {
  if (event.pointerType === "mouse") tooltip.leave();
});
document.addEventListener("pointerdown", (event) => {
  if (!panelElement.contains(event.target)) tooltip.leave();
});
new ResizeObserver(() => zoom.follow()).observe(cockpit ? document.body : pane);
loadPanel();
followEvents();
requestAnimationFrame(drawFrame);
