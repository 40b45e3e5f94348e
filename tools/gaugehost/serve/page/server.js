// The requests the page makes to gaugehost serve.

import { encodeReading } from "./readings.js";

export async function fetchPanel() {
  const response = await fetch("/panel", { cache: "no-store" });
  if (!response.ok) throw new Error(`GET /panel answered ${response.status}`);
  return response.json();
}

async function postJson(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  if (response.status !== 204) throw new Error(`POST ${path} answered ${response.status}`);
}

export function postReading(token, value) {
  return postJson("/readings", { token, value: encodeReading(value) });
}

export function postFailure(key, active) {
  return postJson("/failures", { key, active });
}

// The help identifier of the innermost mouse area at a dial pixel, or null.
export async function fetchHelpId(gaugeId, x, y) {
  const query = new URLSearchParams({ gauge: gaugeId, x, y });
  const response = await fetch(`/tooltip?${query}`, { cache: "no-store" });
  if (!response.ok) throw new Error(`GET /tooltip answered ${response.status}`);
  return (await response.json()).help_id;
}

// Sends the latest of a stream of values with at most one request in flight:
// a slider dragged or a sweep faster than the server answers loses the
// values between, never the last one.
export class LatestSender {
  #send;
  #pending = undefined;
  #inFlight = false;

  constructor(send) {
    this.#send = send;
  }

  push(value) {
    this.#pending = value;
    if (!this.#inFlight) this.#drain();
  }

  async #drain() {
    this.#inFlight = true;
    while (this.#pending !== undefined) {
      const value = this.#pending;
      this.#pending = undefined;
      try {
        await this.#send(value);
      } catch (error) {
        console.warn(error);
      }
    }
    this.#inFlight = false;
  }
}
