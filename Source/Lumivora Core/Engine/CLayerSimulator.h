// The engine half of showing a frame: the particle engine keeps no state but the live
// particles, so any frame other than the next one is reached by re-simulating a layer's
// emitters from frame 0. The stage, the renderer and the tests all go through this one piece
// of code, so a frame looks the same wherever it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CEmitter;

class CLayerSimulator
{
public:
    // What else of the layer follows the frame: the layer's own offset and angle (set once, to
    // the target, before a re-simulation) and its deflectors and forces (at every sample).
    struct SceneHooks
    {
        std::function<void(int frame)> fnLayerToFrame;
        std::function<void(int frame)> fnObjectsToFrame;
        // After each sample, with the frame it reached: false ends the re-simulation there,
        // the particles left as they stand at that frame (a long jump the user stops).
        std::function<bool(int frame)> fnContinue;
    };

    // One sample of a re-simulation: the frame and how many frames Update advances there.
    using Sample = std::pair<int, int>;

    CLayerSimulator() = default;
    explicit CLayerSimulator(std::vector<CEmitter*> emitters, SceneHooks hooks = {});

    void SetEmitters(std::vector<CEmitter*> emitters) { m_arrEmitters = std::move(emitters); }
    void SetSceneHooks(SceneHooks hooks) { m_hooks = std::move(hooks); }
    const std::vector<CEmitter*>& GetEmitters() const { return m_arrEmitters; }

    // Frames per sample of a re-simulation: 1 while an output is written, else 17 - quality,
    // the quality taken into 0..16 (a damaged preference must not make a step of 0 or less).
    static int ResimulationStep(int quality, bool outputRunning);

    // The samples from frame 0 to target at the given step: 0, step, 2 step, ... and the
    // target itself, each advancing by step, the last ones by what is left (at least 1).
    // Empty for a negative target.
    static std::vector<Sample> Schedule(int target, int step);

    // Puts one emitter back to its state before frame 0: generators reseeded from its seed,
    // particles and their records deleted, cursors and timers cleared, keyed state at frame 0. The activation
    // frame for target is known before the emitter goes to frame 0, so a pre-run at frame 0
    // always runs here, with this emitter's seed.
    static void ResetEmitter(CEmitter& emitter, int target);

    // Re-simulates the layer's emitters from frame 0 to target: field rendering off for the
    // duration, every super emitter's free emitters deleted and its generators reseeded,
    // every emitter reset, then the samples of Schedule(target, step), each emitter's
    // activation frame following the samples as it follows playback. The global current
    // frame ends at the frame reached: target, or the sample where fnContinue said stop.
    int SimulateTo(int target, int step);

    // Frames advanced so far by every simulator of the process, one a layer: playback's
    // frames and each frame of a re-simulation alike. What reaching a frame cost is this
    // count's growth, whatever path reached it.
    static std::uint64_t FramesStepped();

    // The next frame of playback: each emitter's activation frame for frame, its keyed state
    // at frame and one frame's advance; then the scene objects go to frame, in the order a
    // re-simulation uses, so playing from 0 and jumping land on the same particles.
    void PlayFrame(int frame, int noHalfStep = 0);

private:
    std::vector<CEmitter*> m_arrEmitters; // not owned
    SceneHooks m_hooks;
};
