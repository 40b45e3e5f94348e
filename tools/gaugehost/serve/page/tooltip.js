// The help identifier of the mouse area under the pointer (or a finger),
// asked from the server at most `requestsPerSecond` times a second: the
// pointer's latest place is asked for, the places it passed on the way are
// not. A request that fails says why in the tooltip's place. The tooltip
// stays inside the window, beside the pointer on whichever side has room.

import { fetchHelpId } from "./server.js";

// From the pointer to the tooltip's nearer corner, and from the window's edges.
const OFFSET = { x: 14, y: 18 };
const EDGE = 4;

// What the tooltip shows for a help identifier: nothing for none.
function helpAnswer(helpId) {
  if (helpId === null || helpId === undefined) return null;
  return { text: `help id ${helpId} (0x${helpId.toString(16)})`, problem: false };
}

// Where a box `size` long goes beside `pointer` on a line `room` long: after
// it, or before it where there is no room after, or against the edge.
function besidePointer(pointer, offset, size, room) {
  if (pointer + offset + size <= room - EDGE) return pointer + offset;
  if (pointer - offset - size >= EDGE) return pointer - offset - size;
  return Math.max(EDGE, room - EDGE - size);
}

export class HoverTooltip {
  #element;
  #interval;
  #wanted = null; // {gaugeId, x, y} while the pointer is over a gauge
  #pointer = { x: 0, y: 0 };
  #lastAsked = -Infinity;
  #busy = false; // a request in flight, or one waiting for its turn

  constructor(element, requestsPerSecond) {
    this.#element = element;
    this.#interval = 1000 / requestsPerSecond;
  }

  pointAt(gaugeId, dialPixel, clientX, clientY) {
    if (this.#wanted?.gaugeId !== gaugeId) this.#element.hidden = true;
    this.#wanted = { gaugeId, x: dialPixel.x, y: dialPixel.y };
    this.#pointer = { x: clientX, y: clientY };
    this.#place();
    if (!this.#busy) this.#askSoon();
  }

  leave() {
    this.#wanted = null;
    this.#element.hidden = true;
  }

  #askSoon() {
    this.#busy = true;
    const wait = this.#lastAsked + this.#interval - performance.now();
    setTimeout(() => this.#ask(), Math.max(wait, 0));
  }

  async #ask() {
    const asked = this.#wanted;
    if (!asked) {
      this.#busy = false;
      return;
    }
    this.#lastAsked = performance.now();
    let answer;
    try {
      answer = helpAnswer(await fetchHelpId(asked.gaugeId, asked.x, asked.y));
    } catch (error) {
      answer = { text: error.message, problem: true };
    }
    const now = this.#wanted;
    if (now && now.gaugeId === asked.gaugeId) this.#show(answer);
    if (now && (now.gaugeId !== asked.gaugeId || now.x !== asked.x || now.y !== asked.y)) {
      this.#askSoon();
    } else {
      this.#busy = false;
    }
  }

  #show(answer) {
    this.#element.hidden = answer === null;
    if (answer === null) return;
    this.#element.textContent = answer.text;
    this.#element.classList.toggle("problem", answer.problem);
    this.#place();
  }

  #place() {
    const element = this.#element;
    if (element.hidden) return;
    const { width, height } = element.getBoundingClientRect();
    element.style.left = `${besidePointer(this.#pointer.x, OFFSET.x, width, window.innerWidth)}px`;
    element.style.top = `${besidePointer(this.#pointer.y, OFFSET.y, height, window.innerHeight)}px`;
  }
}
