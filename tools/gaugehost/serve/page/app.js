// The live panel: loads /panel, follows the server's events, draws on the
// animation frames and wires the zoom, the controls and the tooltip.

import { Controls } from "./controls.js";
import { PanelView } from "./panel_view.js";
import { fetchPanel } from "./server.js";
import { HoverTooltip } from "./tooltip.js";

const TOOLTIP_REQUESTS_PER_SECOND = 15;
const RECONNECT_DELAY_MS = 1000;
const ZOOM_RANGE = { min: 0.1, max: 8 };

// For the tests: animation frames that drew, and state messages taken.
const panelStats = { frames: 0, ticks: 0 };
window.panelStats = panelStats;

const panelView = new PanelView(document.getElementById("panel"));
const controls = new Controls(document.getElementById("variables"), document.getElementById("failures"));
const tooltip = new HoverTooltip(document.getElementById("tooltip"), TOOLTIP_REQUESTS_PER_SECOND);
const zoomBox = document.getElementById("zoom");
const connectionNotice = document.getElementById("connection");
const problemNotice = document.getElementById("problem");
let panelShown = false;
let streamCameBack = false;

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

function setZoom(zoom) {
  if (!(zoom >= ZOOM_RANGE.min && zoom <= ZOOM_RANGE.max)) return;
  zoomBox.value = String(zoom);
  panelView.setZoom(zoom);
}

// The zoom a ?zoom= in the address asks for, else 1.
function firstZoom() {
  const asked = Number.parseFloat(new URLSearchParams(location.search).get("zoom"));
  return Number.isFinite(asked) ? asked : 1;
}

const loadPanel = coalesced(async () => {
  const showHeldReadings = streamCameBack;
  streamCameBack = false;
  try {
    const panel = await fetchPanel();
    if (!panelShown) setZoom(firstZoom());
    await panelView.show(panel);
    controls.show(panel, showHeldReadings);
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
    panelView.applyState(JSON.parse(event.data), performance.now());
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

function followPointer(event) {
  const view = event.target instanceof HTMLCanvasElement ? panelView.viewOf(event.target) : undefined;
  if (!view || !view.showsDial) {
    tooltip.leave();
    return;
  }
  const pixel = view.dialPixelAt(event.offsetX, event.offsetY, panelView.zoom);
  tooltip.pointAt(view.gauge.id, pixel, event.clientX, event.clientY);
}

function wireZoom() {
  zoomBox.min = ZOOM_RANGE.min;
  zoomBox.max = ZOOM_RANGE.max;
  zoomBox.addEventListener("change", () => setZoom(zoomBox.valueAsNumber));
  document.getElementById("zoom-fit").addEventListener("click", () => {
    zoomBox.value = String(panelView.zoomToFit());
  });
}

const panelElement = document.getElementById("panel");
panelElement.addEventListener("pointermove", followPointer);
panelElement.addEventListener("pointerleave", () => tooltip.leave());
wireZoom();
loadPanel();
followEvents();
requestAnimationFrame(drawFrame);
