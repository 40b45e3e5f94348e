// The requests the page makes to gaugehost serve. A request that fails
// throws an Error that says which request and why: the server's own reason
// when it gave one, for the page to show beside what asked.

import { decodeNumber, encodeReading } from "./readings.js";

// A reason longer than this is the start of something that is no reason.
const REASON_LENGTH = 300;

async function refusal(what, response) {
  const reason = (await response.text().catch(() => "")).trim().slice(0, REASON_LENGTH);
  return new Error(`${what} answered ${response.status}${reason ? `: ${reason}` : ` ${response.statusText}`}`);
}

// The answer to `what` (such as "GET /panel"), when it succeeded.
export async function request(what, url, options = {}) {
  let response;
  try {
    response = await fetch(url, options);
  } catch (error) {
    throw new Error(`${what}: no answer from the server (${error.message})`);
  }
  if (!response.ok) throw await refusal(what, response);
  return response;
}

export async function fetchPanel() {
  return (await request("GET /panel", "/panel", { cache: "no-store" })).json();
}

function postJson(path, body) {
  return request(`POST ${path}`, path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

// Sends a reading: a number, or `{ text }` as a person typed it, which the
// server reads as the command line reads a number; the reading it took.
export async function postReading(token, reading) {
  const value = typeof reading === "number" ? encodeReading(reading) : reading.text;
  return decodeNumber((await (await postJson("/readings", { token, value })).json()).value);
}

export async function postFailure(key, active) {
  await postJson("/failures", { key, active });
}

// Gives a variable a person took over back to the feed or the replay.
export async function postHandBack(token) {
  await postJson("/hand-back", { token });
}

// The help identifier of the innermost mouse area at a dial pixel, or null.
export async function fetchHelpId(gaugeId, x, y) {
  const query = new URLSearchParams({ gauge: gaugeId, x, y });
  return (await (await request("GET /tooltip", `/tooltip?${query}`, { cache: "no-store" })).json()).help_id;
}

// Sends the latest of a stream of values with at most one request in flight:
// a slider dragged or a sweep faster than the server answers loses the
// values between, never the last one. `settled(value, answer, error)` hears
// how each request that was sent ended.
export class LatestSender {
  #send;
  #settled;
  #pending = undefined;
  #inFlight = false;

  constructor(send, settled) {
    this.#send = send;
    this.#settled = settled;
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
      let answer;
      let failure = null;
      try {
        answer = await this.#send(value);
      } catch (error) {
        failure = error;
      }
      this.#settled(value, answer, failure);
    }
    this.#inFlight = false;
  }
}
