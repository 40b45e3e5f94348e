// The help identifier of the mouse area under the pointer, asked from the
// server at most `requestsPerSecond` times a second: the pointer's latest
// place is asked for, the places it passed on the way are not. A request
// that fails says why in the tooltip's place.

import { fetchHelpId } from "./server.js";

// What the tooltip shows for a help identifier: nothing for none.
function helpAnswer(helpId) {
  if (helpId === null || helpId === undefined) return null;
  return { text: `help id ${helpId} (0x${helpId.toString(16)})`, problem: false };
}

export class HoverTooltip {
  #element;
  #interval;
  #wanted = null; // {gaugeId, x, y} while the pointer is over a gauge
  #lastAsked = -Infinity;
  #busy = false; // a request in flight, or one waiting for its turn

  constructor(element, requestsPerSecond) {
    this.#element = element;
    this.#interval = 1000 / requestsPerSecond;
  }

  pointAt(gaugeId, dialPixel, clientX, clientY) {
    if (this.#wanted?.gaugeId !== gaugeId) this.#element.hidden = true;
    this.#wanted = { gaugeId, x: dialPixel.x, y: dialPixel.y };
    this.#place(clientX, clientY);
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
  }

  #place(clientX, clientY) {
    this.#element.style.left = `${clientX + 14}px`;
    this.#element.style.top = `${clientY + 18}px`;
  }
}
