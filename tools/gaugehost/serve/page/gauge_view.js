// One gauge of the panel: its place on the panel, and what it draws there
// the way gaugehost render draws it, from the pictures the server sent once
// and the state of each tick, each element's values eased from where it was
// drawn to the tick's over one tick period. The server places every element;
// the page only draws. The dial is drawn on the panel's still layer once for
// each zoom; the moving elements on its moving layer, again only when they
// have moved. Over its place stands a box of its own: the target of the
// pointer, and where its fault, its failures' badges and its dimming show.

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
export function loadPicture(url) {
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
  element; // the box over its place
  #fault;
  #badges;
  #pictures = null; // {dial, elements: [{picture, frame}]} once loaded
  #tickPeriod;
  #place = { left: 0, top: 0, width: 0, height: 0, scale: 1 }; // in device pixels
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
  // Told when what the still layer holds of the gauge changes: its dial
  // comes, or goes with a fault.
  onStillChange = () => {};

  constructor(gauge, tickPeriod) {
    this.gauge = gauge;
    this.#tickPeriod = tickPeriod;
    const values = gauge.elements.length * VALUES_PER_ELEMENT;
    this.#from = new Float64Array(values);
    this.#to = new Float64Array(values);
    this.#shown = new Float64Array(values);
    this.#drawn = new Float64Array(values);
    this.#windows = gauge.elements.map(() => [0, 0]);
    this.#buildBox();
    this.#setFault(gauge.fault);
  }

  #buildBox() {
    this.element = newElement("div", { className: "gauge" });
    this.element.dataset.gaugeId = this.gauge.id;
    this.element.setAttribute("role", "img");
    newElement("div", { className: "veil" }, this.element);
    this.#fault = newElement("p", { className: "fault", hidden: true }, this.element);
    this.#fault.setAttribute("role", "alert");
    this.#badges = newElement("ul", { className: "badges" }, this.element);
    this.#badges.setAttribute("aria-label", "active failures");
    this.#name();
  }

  // The box is named as the panel file names the gauge, and by its module's
  // gauge name.
  #name() {
    const { label, name } = this.gauge;
    this.element.setAttribute("aria-label", label && label !== name ? `${label}: ${name}` : name);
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
  // place and scale follow the panel's, its name its module's.
  refresh(gauge) {
    this.gauge = gauge;
    this.#name();
    this.#setFault(gauge.fault);
  }

  // Places the gauge for `zoom`, at `pixelsPerMm` CSS pixels a millimetre
  // of the panel at zoom 1: its top-left corner on a whole device pixel, so
  // that a dial drawn at its own size lands pixel on pixel.
  place(zoom, pixelsPerMm, pixelRatio) {
    const box = this.gauge.box;
    const perMm = pixelsPerMm * zoom * pixelRatio;
    const scale = this.gauge.scale * zoom * pixelRatio;
    const left = Math.round(box.x * perMm);
    const top = Math.round(box.y * perMm);
    const { width, height } = this.gauge.dial ?? { width: box.width * perMm, height: box.height * perMm };
    const pixels = this.gauge.dial ? scale : 1;
    this.#place = {
      left,
      top,
      width: Math.ceil(width * pixels - ROUNDING_SLACK),
      height: Math.ceil(height * pixels - ROUNDING_SLACK),
      scale,
    };
    const style = this.element.style;
    style.left = `${left / pixelRatio}px`;
    style.top = `${top / pixelRatio}px`;
    style.width = `${this.#place.width / pixelRatio}px`;
    style.height = `${this.#place.height / pixelRatio}px`;
    this.#dirty = true;
  }

  // The gauge's place on the layers, in device pixels.
  get placeOnLayers() {
    return this.#place;
  }

  // The dial pixel under a point `offsetX`, `offsetY` CSS pixels into the
  // gauge's box; the box's rounded-up edge belongs to the last pixel.
  dialPixelAt(offsetX, offsetY) {
    const scale = this.#place.scale / (window.devicePixelRatio || 1);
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
  // gauge is drawn again.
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

  // Whether the moving layer must be drawn again at `now`: what it shows of
  // the gauge differs from what it holds.
  moved(now) {
    if (!this.#pictures || !this.showsDial || (!this.#hasState && this.#to.length > 0)) {
      return this.#dirty;
    }
    this.#ease(now);
    return this.#dirty || !this.#sameAsDrawn();
  }

  // Draws the gauge's dial on the still layer's `context`.
  paintStill(context) {
    if (!this.#pictures || !this.showsDial) return;
    const { left, top, scale } = this.#place;
    const dial = this.gauge.dial;
    context.setTransform(scale, 0, 0, scale, left, top);
    context.drawImage(this.#pictures.dial, dial.position[0] - dial.pivot[0], dial.position[1] - dial.pivot[1]);
  }

  // Draws the gauge's moving elements on the moving layer's `context`, its
  // place cleared first and nothing drawn past it.
  paintMoving(context, now) {
    const { left, top, width, height, scale } = this.#place;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(left, top, width, height);
    this.#dirty = false;
    if (!this.#pictures || !this.showsDial || (!this.#hasState && this.#to.length > 0)) return;
    this.#ease(now);
    context.save();
    context.beginPath();
    context.rect(left, top, width, height);
    context.clip();
    context.setTransform(scale, 0, 0, scale, left, top);
    const elements = this.gauge.elements;
    for (let i = 0; i < elements.length; i++) {
      const base = i * VALUES_PER_ELEMENT;
      if (elements[i].kind === "needle") {
        paintNeedle(context, elements[i], this.#pictures.elements[i].picture, this.#shown[base + ANGLE]);
      } else if (elements[i].kind === "moving image") {
        const shift = [this.#shown[base + SHIFT_X], this.#shown[base + SHIFT_Y]];
        paintMovingImage(context, elements[i], this.#pictures.elements[i], this.#windows[i], shift);
      }
    }
    context.restore();
    this.#drawn.set(this.#shown);
  }

  #sameAsDrawn() {
    const shown = this.#shown;
    const drawn = this.#drawn;
    for (let k = 0; k < shown.length; k++) {
      if (shown[k] !== drawn[k] && !(Number.isNaN(shown[k]) && Number.isNaN(drawn[k]))) return false;
    }
    return true;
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
    this.#fault.title = fault ?? "";
    this.#fault.hidden = fault === null;
    this.element.classList.toggle("faulted", fault !== null);
    this.#dirty = true;
    this.onStillChange();
  }

  #setFailedKeys(keys) {
    const joined = keys.join(" ");
    if (joined === this.#failedKeys) return;
    this.#failedKeys = joined;
    this.#badges.replaceChildren(...keys.map((key) => newElement("li", { textContent: `failure ${key}` })));
    this.element.classList.toggle("failed", keys.length > 0);
  }
}

// Turned by `angle` degrees about its pivot, the pivot on the centre of the
// position pixel.
function paintNeedle(context, needle, picture, angle) {
  if (!Number.isFinite(angle)) return;
  context.save();
  context.translate(needle.position[0] + 0.5, needle.position[1] + 0.5);
  context.rotate(angle * RADIANS_PER_DEGREE);
  context.drawImage(picture, -(needle.pivot[0] + 0.5), -(needle.pivot[1] + 0.5));
  context.restore();
}

// The picture slid behind its window, over the window's frame, as the
// server placed it: `shift` is the picture's column and row at the window's
// top-left corner.
function paintMovingImage(context, image, { picture, frame }, [windowWidth, windowHeight], [shiftX, shiftY]) {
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
