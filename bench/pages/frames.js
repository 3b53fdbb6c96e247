// Counts the frames the browser delivers (requestAnimationFrame callbacks), or
// what the page's window.benchFrames() counts (a video's frames), and reports
// the count with the page's own clock to the bench server once a second, so
// the runner can take frames per second over any window.
(function () {
  let frames = 0;
  function frame() {
    frames++;
    requestAnimationFrame(frame);
  }
  // A page that counts its own frames draws nothing more for the count.
  if (!window.benchFrames) requestAnimationFrame(frame);
  function report() {
    const n = window.benchFrames ? window.benchFrames() : frames;
    new Image().src = `/frames?run=@RUN@&n=${n}&t=${performance.now().toFixed(1)}`;
  }
  setInterval(report, 1000);
  addEventListener("load", () => {
    report();
    new Image().src = "/loaded?run=@RUN@";
  });
})();
