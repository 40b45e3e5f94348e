// What the bar says of the readings' sources: a feed (lines a second, the age
// of the last, what it refused and why, and its silence), a replay (where it
// stands in its flight) and a recording, from the state message's `inputs`.

function seconds(value) {
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} s`;
}

function feedText(feed) {
  const parts = [`feed ${feed.source}`];
  if (feed.ended) parts.push("ended");
  else if (feed.seconds_since_last === null) parts.push("nothing received yet");
  else if (feed.silent) parts.push(`silent for ${seconds(feed.seconds_since_last)}: the needles hold their readings`);
  else parts.push(`${feed.lines_per_second} lines a second, the last ${seconds(feed.seconds_since_last)} ago`);
  if (feed.refused > 0) parts.push(`${feed.refused} refused, the last “${feed.last_refused}”: ${feed.last_reason}`);
  if (feed.from_other_senders > 0) parts.push(`${feed.from_other_senders} from other senders`);
  return parts.join(" · ");
}

function replayText(replay) {
  const where = `${seconds(replay.at - replay.start)} of ${seconds(replay.end - replay.start)}`;
  return `replaying ${replay.file} at ${replay.speed}×${replay.loop ? ", looped" : ""}: ${where}`;
}

// The lines to show, and whether the feed is silent (which the bar marks).
export function flightNotice(inputs) {
  if (!inputs) return { lines: [], silent: false };
  const lines = [];
  if (inputs.feed) lines.push(feedText(inputs.feed));
  if (inputs.replay) lines.push(replayText(inputs.replay));
  if (inputs.recording) lines.push(`recording to ${inputs.recording.file}`);
  return { lines, silent: Boolean(inputs.feed?.silent) };
}
