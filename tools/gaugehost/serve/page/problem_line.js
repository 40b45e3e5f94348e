// A request that failed, told beside what made it: a line with the reason
// that stays until a request of the same kind succeeds, and blocks nothing.

import { newElement } from "./dom.js";

export class ProblemLine {
  element;

  constructor(parent) {
    this.element = newElement("p", { className: "request-problem", hidden: true }, parent);
    this.element.setAttribute("role", "alert");
  }

  show(error) {
    this.element.textContent = error.message;
    this.element.hidden = false;
  }

  clear() {
    this.element.hidden = true;
    this.element.textContent = "";
  }
}
