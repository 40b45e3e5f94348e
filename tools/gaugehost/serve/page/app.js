// The live panel's page; drawn by the state the server sends each tick.
const panel = document.getElementById("panel");
fetch("/panel").then((response) => response.json()).then((document) => {
  for (const gauge of document.gauges) {
    const name = window.document.createElement("p");
    name.textContent = gauge.fault ?? gauge.name;
    panel.append(name);
  }
});
