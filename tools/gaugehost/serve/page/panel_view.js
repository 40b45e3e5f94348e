// The panel as laid out: the panel file's background and each gauge at its
// place and size, or the gauges in rows, at one zoom. Two layers of canvas
// cover the panel: a still one, drawn again only when the zoom or a gauge's
// dial changes, and a moving one on which a gauge is drawn again only when
// its elements have moved. Over them stand the gauges' boxes.

import { newElement } from "./dom.js";
import { GaugeView, forgetPicturesExcept, loadPicture, pictureUrlsOf } from "./gauge_view.js";

// A layer is drawn at most this many device pixels a side, and this many in
// all: a zoom beyond them is refused.
const MAX_LAYER_SIDE = 8192;
const MAX_LAYER_PIXELS = 8192 * 8192;
// How a turned needle is filtered: bilinear. A needle is drawn near its own
// size, where finer filtering shows no difference and, on a panel of many
// gauges, costs a third of every frame.
const NEEDLE_SMOOTHING = "low";
export const ZOOM_RANGE = { min: 0.1, max: 8 };

export class PanelView {
  #stage;
  #still;
  #moving;
  #boxes;
  #views = []; // in the panel's order
  #layout = null;
  #background = null; // the decoded picture, when the panel has one
  #zoom = 1;
  #pixelRatio = 1;
  #tickPeriod = 1000 / 18;
  #stillDirty = true;
  // Told when a tick names a gauge version newer than the one shown.
  onNewerVersion = () => {};

  constructor(stage) {
    this.#stage = stage;
    this.#still = newElement("canvas", { className: "layer" }, stage);
    this.#moving = newElement("canvas", { className: "layer" }, stage);
    this.#boxes = newElement("div", { className: "boxes" }, stage);
  }

  get zoom() {
    return this.#zoom;
  }

  get views() {
    return this.#views;
  }

  // The panel's size at zoom 1, in CSS pixels.
  get naturalSize() {
    const layout = this.#layout;
    if (!layout) return { width: 0, height: 0 };
    return { width: layout.width_mm * layout.pixels_per_mm, height: layout.height_mm * layout.pixels_per_mm };
  }

  // The largest zoom whose layers stay within what a canvas holds.
  get maxZoom() {
    const { width, height } = this.naturalSize;
    const ratio = window.devicePixelRatio || 1;
    if (!(width > 0 && height > 0)) return ZOOM_RANGE.max;
    const bySide = MAX_LAYER_SIDE / (Math.max(width, height) * ratio);
    const byArea = Math.sqrt(MAX_LAYER_PIXELS / (width * height * ratio * ratio));
    return Math.min(ZOOM_RANGE.max, bySide, byArea);
  }

  setZoom(zoom) {
    this.#zoom = zoom;
    this.#pixelRatio = window.devicePixelRatio || 1;
    const layout = this.#layout;
    if (!layout) return;
    const perMm = layout.pixels_per_mm * zoom * this.#pixelRatio;
    const width = Math.max(1, Math.ceil(layout.width_mm * perMm));
    const height = Math.max(1, Math.ceil(layout.height_mm * perMm));
    for (const layer of [this.#still, this.#moving]) {
      layer.width = width;
      layer.height = height;
    }
    this.#stage.style.width = `${width / this.#pixelRatio}px`;
    this.#stage.style.height = `${height / this.#pixelRatio}px`;
    for (const view of this.#views) view.place(zoom, layout.pixels_per_mm, this.#pixelRatio);
    this.#stillDirty = true;
  }

  // The zoom at which the whole panel fits `width` × `height` CSS pixels, in
  // whole hundredths, within the zoom's range.
  zoomToFit(width, height) {
    const natural = this.naturalSize;
    if (!(natural.width > 0 && natural.height > 0 && width > 0 && height > 0)) return this.#zoom;
    const fit = Math.floor(Math.min(width / natural.width, height / natural.height) * 100) / 100;
    return Math.min(Math.max(fit, ZOOM_RANGE.min), this.maxZoom);
  }

  // Shows a fresh /panel: a gauge of the same module and version keeps its
  // view and its state; a new version gets a new view once its pictures are
  // in.
  async show(panel) {
    this.#tickPeriod = 1000 / panel.tick_rate;
    const loads = [];
    const views = panel.gauges.map((gauge) => {
      const current = this.#views.find((view) => view.gauge.id === gauge.id);
      if (current && sameVersion(current.gauge, gauge)) {
        current.refresh(gauge);
        return current;
      }
      const view = new GaugeView(gauge, this.#tickPeriod);
      view.onStillChange = () => (this.#stillDirty = true);
      loads.push(view.load());
      return view;
    });
    const background = panel.layout.background;
    const backgroundLoad = background ? loadPicture(background.picture).catch(() => null) : Promise.resolve(null);
    const [picture] = await Promise.all([backgroundLoad, ...loads]);
    this.#background = picture;
    this.#layout = panel.layout;
    this.#views = views;
    this.#boxes.replaceChildren(...views.map((view) => view.element));
    this.setZoom(this.#zoom);
    const kept = new Set(panel.gauges.flatMap(pictureUrlsOf));
    if (background) kept.add(background.picture);
    forgetPicturesExcept(kept);
  }

  applyState(message, now) {
    for (const state of message.gauges) {
      const view = this.#views[state.id];
      if (!view || view.gauge.id !== state.id) continue;
      if (state.version === view.gauge.version) {
        view.applyState(state, now);
      } else if (state.version > view.gauge.version) {
        this.onNewerVersion();
      }
    }
  }

  // Draws what changed; tells whether anything did.
  draw(now) {
    if (!this.#layout) return false;
    const stillDrawn = this.#stillDirty;
    if (stillDrawn) this.#paintStill();
    const context = this.#moving.getContext("2d");
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = NEEDLE_SMOOTHING;
    let drew = stillDrawn;
    for (const view of this.#views) {
      if (stillDrawn || view.moved(now)) {
        view.paintMoving(context, now);
        drew = true;
      }
    }
    return drew;
  }

  #paintStill() {
    this.#stillDirty = false;
    const context = this.#still.getContext("2d");
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this.#still.width, this.#still.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    if (this.#background) context.drawImage(this.#background, 0, 0, this.#still.width, this.#still.height);
    for (const view of this.#views) view.paintStill(context);
    this.#moving.getContext("2d").clearRect(0, 0, this.#moving.width, this.#moving.height);
  }

  viewOf(element) {
    const box = element?.closest?.("[data-gauge-id]");
    return box ? this.#views.find((view) => view.element === box) : undefined;
  }

  // A gauge's place as shown, both layers together, as a PNG data URL: what
  // a person sees of it.
  pictureOf(gaugeId) {
    const view = this.#views.find((candidate) => candidate.gauge.id === gaugeId);
    if (!view) return null;
    const { left, top, width, height } = view.placeOnLayers;
    const canvas = newElement("canvas", { width, height });
    const context = canvas.getContext("2d");
    for (const layer of [this.#still, this.#moving]) context.drawImage(layer, -left, -top);
    return canvas.toDataURL("image/png");
  }
}

function sameVersion(shown, fresh) {
  return shown.file === fresh.file && shown.version === fresh.version && Boolean(shown.dial) === Boolean(fresh.dial);
}
