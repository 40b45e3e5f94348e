// One gauge of the panel: its canvas, drawn the way gaugehost render draws
// it, from the pictures the server sent once and the state of each tick,
// each element's values eased from where it was drawn to the tick's over
// one tick period. The server places every element; the page only draws.

import { newElement } from "./dom.js";
import { decodeNumber } from "./readings.js";
import { request } from "./server.js";

const RADIANS_PER_DEGREE = Math.PI / 180;
// Per element: the needle's angle; the moving image's shift behind its window.
const ANGLE = 0;
const SHIFT_X = 1;
const SHIFT_Y = 2;
const VALUES_PER_ELEMENT = 3;
// A size times a scale times a zoom that undoes the scale, such as a dial 302
// pixels wide at 0.674 and zoom 1 / 0.674, lands a hair above the whole
// number of pixels it means.
const ROUNDING_SLACK = 1e-6;

const pictureCache = new Map();

// The picture at `url`, decoded once however many gauges or panel
// refreshes ask for it.
function loadPicture(url) {
  let picture = pictureCache.get(url);
  if (!picture) {
    picture = request(`GET ${url}`, url)
      .then((response) => response.blob())
      .then((blob) => createImageBitmap(blob));
    pictureCache.set(url, picture);
    picture.catch(() => pictureCache.delete(url));
  }
  return picture;
}

// Drops the decoded pictures of gauge versions no longer shown.
export function forgetPicturesExcept(urls) {
  for (const url of pictureCache.keys()) {
    if (!urls.has(url)) pictureCache.delete(url);
  }
}

export function pictureUrlsOf(gauge) {
  const urls = [];
  if (gauge.dial) urls.push(gauge.dial.picture);
  for (const element of gauge.elements) {
    urls.push(element.picture);
    if (element.frame) urls.push(element.frame);
  }
  return urls;
}

// The same direction as `angle`, within half a turn of `reference`, so that
// a needle eases the short way round.
function nearestTurn(angle, reference) {
  const difference = angle - reference;
  return reference + difference - 360 * Math.round(difference / 360);
}

export class GaugeView {
  gauge;
  figure;
  canvas;
  #context;
  #fault;
  #badges;
  #caption;
  #pictures = null; // {dial, elements: [{picture, frame}]} once loaded
  #tickPeriod;
  #drawScale = 1;
  #from;
  #to;
  #shown;
  #drawn;
  #windows; // per moving image, [width, height] as the last tick gave it
  #arrival = -Infinity;
  #hasState = false;
  #dirty = true;
  #serverFault = null;
  #pictureFault = null;
  #faultText = null;
  #failedKeys = "";

  constructor(gauge, tickPeriod) {
    this.gauge = gauge;
    this.#tickPeriod = tickPeriod;
    const values = gauge.elements.length * VALUES_PER_ELEMENT;
    this.#from = new Float64Array(values);
    this.#to = new Float64Array(values);
    this.#shown = new Float64Array(values);
    this.#drawn = new Float64Array(values);
    this.#windows = gauge.elements.map(() => [0, 0]);
    this.#buildFigure();
    this.#setFault(gauge.fault);
  }

  #buildFigure() {
    this.figure = newElement("figure", { className: "gauge" });
    this.figure.dataset.gaugeId = this.gauge.id;
    const face = newElement("div", { className: "gauge-face" }, this.figure);
    this.canvas = newElement("canvas", { id: `gauge-${this.gauge.id}` }, face);
    this.canvas.setAttribute("role", "img");
    this.#context = this.canvas.getContext("2d");
    this.#fault = newElement("p", { className: "fault", hidden: true }, face);
    this.#fault.setAttribute("role", "alert");
    this.#badges = newElement("ul", { className: "badges" }, face);
    this.#badges.setAttribute("aria-label", "active failures");
    this.#caption = newElement("figcaption", { textContent: this.gauge.name }, this.figure);
    this.canvas.setAttribute("aria-label", this.gauge.name);
  }

  // Decodes the gauge's pictures; a picture that cannot be had is the
  // gauge's fault, shown on its place.
  async load() {
    if (!this.gauge.dial) return;
    try {
      const [dial, ...elements] = await Promise.all([
        loadPicture(this.gauge.dial.picture),
        ...this.gauge.elements.map(async (element) => ({
          picture: await loadPicture(element.picture),
          frame: element.frame ? await loadPicture(element.frame) : null,
        })),
      ]);
      this.#pictures = { dial, elements };
    } catch (error) {
      this.#pictureFault = `cannot show the gauge: ${error.message}`;
      this.#showFault();
    }
    this.#dirty = true;
  }

  // Takes the gauge's record from a fresh /panel of the same version: its
  // scale follows the other gauges', its name its module's.
  refresh(gauge) {
    this.gauge = gauge;
    this.#caption.textContent = gauge.name;
    this.canvas.setAttribute("aria-label", gauge.name);
    this.#setFault(gauge.fault);
  }

  // Sizes the canvas for the panel's zoom; a gauge that has no dial to
  // measure takes the place of `placeholder` ({width, height} at zoom 1).
  setZoom(zoom, placeholder) {
    const pixelRatio = window.devicePixelRatio || 1;
    const dial = this.gauge.dial;
    const cssScale = dial ? this.gauge.scale * zoom : zoom;
    const { width, height } = dial ?? placeholder;
    this.#drawScale = cssScale * pixelRatio;
    this.canvas.width = Math.ceil(width * this.#drawScale - ROUNDING_SLACK);
    this.canvas.height = Math.ceil(height * this.#drawScale - ROUNDING_SLACK);
    this.canvas.style.width = `${this.canvas.width / pixelRatio}px`;
    this.canvas.style.height = `${this.canvas.height / pixelRatio}px`;
    this.#dirty = true;
  }

  // The dial pixel under a point `offsetX`, `offsetY` CSS pixels into the
  // canvas; the canvas's rounded-up edge belongs to the last pixel.
  dialPixelAt(offsetX, offsetY, zoom) {
    const scale = this.gauge.scale * zoom;
    const { width, height } = this.gauge.dial;
    return {
      x: Math.min(Math.max(Math.floor(offsetX / scale), 0), width - 1),
      y: Math.min(Math.max(Math.floor(offsetY / scale), 0), height - 1),
    };
  }

  get showsDial() {
    return this.gauge.dial !== null && this.#faultText === null;
  }

  // Takes one tick's state: the fault, the failures, and each element's
  // values, which the frames then ease towards.
  applyState(state, now) {
    this.#setFault(state.fault);
    this.#setFailedKeys(state.failed_keys ?? []);
    const elements = state.elements ?? [];
    if (elements.length * VALUES_PER_ELEMENT !== this.#to.length || elements.length === 0) return;
    this.#ease(now);
    for (let i = 0; i < elements.length; i++) {
      this.#take(i * VALUES_PER_ELEMENT, elements[i]);
      this.#takeWindow(i, elements[i].window);
    }
    this.#arrival = now;
    this.#hasState = true;
  }

  // A needle gives its angle, a moving image its shift; the other's values
  // stay 0 and are never drawn.
  #take(base, element) {
    const angle = element.angle === undefined ? 0 : decodeNumber(element.angle);
    const [shiftX, shiftY] = element.shift ?? [0, 0];
    const from = this.#from;
    const to = this.#to;
    if (this.#hasState) {
      for (let k = base; k < base + VALUES_PER_ELEMENT; k++) from[k] = this.#shown[k];
    } else {
      from[base + ANGLE] = angle;
      from[base + SHIFT_X] = shiftX;
      from[base + SHIFT_Y] = shiftY;
    }
    to[base + ANGLE] = Number.isFinite(angle) ? nearestTurn(angle, from[base + ANGLE]) : from[base + ANGLE];
    to[base + SHIFT_X] = shiftX;
    to[base + SHIFT_Y] = shiftY;
  }

  // A window is the same every tick of a version; should one differ, the
  // canvas is drawn again.
  #takeWindow(index, window) {
    if (!window) return;
    const held = this.#windows[index];
    if (held[0] === window[0] && held[1] === window[1]) return;
    this.#windows[index] = window;
    this.#dirty = true;
  }

  // Sets the shown values for time `now`: on the way from where they were
  // drawn to the last tick's, exactly the tick's once a period has passed.
  #ease(now) {
    const progress = (now - this.#arrival) / this.#tickPeriod;
    const from = this.#from;
    const to = this.#to;
    const shown = this.#shown;
    for (let k = 0; k < shown.length; k++) {
      const start = from[k];
      const end = to[k];
      const between = progress < 1 && Number.isFinite(start) && Number.isFinite(end);
      shown[k] = between ? start + (end - start) * Math.max(progress, 0) : end;
    }
  }

  // Draws the gauge as it stands at `now` when that differs from what the
  // canvas holds; tells whether it drew.
  draw(now) {
    if (!this.#pictures || !this.showsDial || (!this.#hasState && this.#to.length > 0)) return false;
    this.#ease(now);
    if (!this.#dirty && this.#sameAsDrawn()) return false;
    this.#paint();
    this.#drawn.set(this.#shown);
    this.#dirty = false;
    return true;
  }

  #sameAsDrawn() {
    const shown = this.#shown;
    const drawn = this.#drawn;
    for (let k = 0; k < shown.length; k++) {
      if (shown[k] !== drawn[k] && !(Number.isNaN(shown[k]) && Number.isNaN(drawn[k]))) return false;
    }
    return true;
  }

  #paint() {
    const context = this.#context;
    const scale = this.#drawScale;
    const dial = this.gauge.dial;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this.canvas.width, this.canvas.height);
    context.setTransform(scale, 0, 0, scale, 0, 0);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    context.drawImage(this.#pictures.dial, dial.position[0] - dial.pivot[0], dial.position[1] - dial.pivot[1]);
    const elements = this.gauge.elements;
    for (let i = 0; i < elements.length; i++) {
      const base = i * VALUES_PER_ELEMENT;
      if (elements[i].kind === "needle") {
        this.#paintNeedle(elements[i], this.#pictures.elements[i].picture, this.#shown[base + ANGLE]);
      } else if (elements[i].kind === "moving image") {
        const shift = [this.#shown[base + SHIFT_X], this.#shown[base + SHIFT_Y]];
        this.#paintMovingImage(elements[i], this.#pictures.elements[i], this.#windows[i], shift);
      }
    }
  }

  // Turned by `angle` degrees about its pivot, the pivot on the centre of
  // the position pixel.
  #paintNeedle(needle, picture, angle) {
    if (!Number.isFinite(angle)) return;
    const context = this.#context;
    context.save();
    context.translate(needle.position[0] + 0.5, needle.position[1] + 0.5);
    context.rotate(angle * RADIANS_PER_DEGREE);
    context.drawImage(picture, -(needle.pivot[0] + 0.5), -(needle.pivot[1] + 0.5));
    context.restore();
  }

  // The picture slid behind its window, over the window's frame, as the
  // server placed it: `shift` is the picture's column and row at the
  // window's top-left corner.
  #paintMovingImage(image, { picture, frame }, [windowWidth, windowHeight], [shiftX, shiftY]) {
    const context = this.#context;
    const left = image.position[0];
    const top = image.position[1];
    context.save();
    context.beginPath();
    context.rect(left, top, windowWidth, windowHeight);
    context.clip();
    if (frame) context.drawImage(frame, left, top);
    context.drawImage(picture, left - image.pivot[0] - shiftX, top - image.pivot[1] - shiftY);
    context.restore();
  }

  // The server's word on the gauge (a module that faulted, looped, crashed
  // its worker or could not be loaded) comes before a picture that failed.
  #setFault(text) {
    this.#serverFault = text ?? null;
    this.#showFault();
  }

  #showFault() {
    const fault = this.#serverFault ?? this.#pictureFault;
    if (fault === this.#faultText) return;
    this.#faultText = fault;
    this.#fault.textContent = fault ?? "";
    this.#fault.hidden = fault === null;
    this.figure.classList.toggle("faulted", fault !== null);
    this.#dirty = true;
  }

  #setFailedKeys(keys) {
    const joined = keys.join(" ");
    if (joined === this.#failedKeys) return;
    this.#failedKeys = joined;
    this.#badges.replaceChildren(
      ...keys.map((key) => {
        return newElement("li", { textContent: `failure ${key}` });
      }),
    );
    this.figure.classList.toggle("failed", keys.length > 0);
  }
}
