/*
 * Carries out a render for a run without a display, reporting in text where a window would show
 * something. LoadProjectFile and ChangeOutputFileName check and store the two paths and bring the
 * shared settings up to date; Render then hands paths, document, settings and log to
 * RenderProjectFile and returns its status. The two must come before Render, since it takes
 * m_project and m_output as they stand. If there is nothing to render, RunInteractive prints the
 * reason instead. Errors go through Fail, which writes the same message to the error stream and
 * the log.
 */
#include "CCommandLineRender.h"

#include "CRenderProgress.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"

#include <unistd.h>

// The pieces join into one line without a line feed at its end; RunInteractive adds its own.
const char* const kRenderUsage =
    "usage: LvRender -in PROJECT -out OUTPUT [-start N] [-end N] [-alpha N|lp3] [-remove] [-cnia] "
    "[-upper|-lower|-nofields] [-noblur|-blur|-blurhq] [-single] [-log] [-loadcompressorsettings FILE] "
    "[-savecompressorsettings FILE] [-fromLV]";

// The exit statuses and switch rules are spelled out here by hand, so a change to a kExit constant
// or to how a switch is read needs a change in this text too. The doubled backslashes print as
// single ones, which the shell command shown needs before its parentheses.
const char* const kRenderHelp =
    "Renders frames of a Lumivora project to numbered still images or a movie. Without -in and\n"
    "-out, on a display, the renderer's window opens instead. A switch LvRender does not know is\n"
    "named on standard error and left out; a value taken other than as typed (a range adjusted,\n"
    "a frame past the last there is, -alpha clamped or not possible for the type, a switch\n"
    "given twice: the first counts, switches that exclude each other) is said there too, with\n"
    "the value used; -log keeps these lines as well.\n"
    "\n"
    "  -in PROJECT        the project file to render\n"
    "  -out OUTPUT        the output; its extension gives the type: mov (a movie), or numbered\n"
    "                     stills: bmp, jpg, pct, png, psd, sgi, tga, tif (shot.png gives\n"
    "                     shot0001.png, ...); another extension writes a movie named\n"
    "                     OUTPUT.mov (clip.abc gives clip.abc.mov). A name may start with\n"
    "                     '-' (-out -take2.png), unless it is one of these switches\n"
    "  -start N, -end N   the first and last frame, counted from 1 (the project's range when\n"
    "                     not given); any frame the project can reach, also past its end\n"
    "  -alpha [N|lp3]     keep an alpha channel (mov, png, sgi, tga, tif): the particles alone,\n"
    "                     the blockers cut out of them, never the footage; N from 0 to 40\n"
    "                     draws the particles N percent smaller in it, lp3 keeps the\n"
    "                     project's threshold\n"
    "  -remove            with -alpha: each colour is divided by the alpha where the alpha is\n"
    "                     above 0 (straight alpha, as Lumivora's output writes by default)\n"
    "  -cnia              with -alpha: the alpha lays the particles over one another, and\n"
    "                     additive particles add none to it; without it the particles' alphas\n"
    "                     are summed (overlaps reach full alpha early, additive particles add\n"
    "                     their brightness)\n"
    "  -upper, -lower, -nofields\n"
    "                     field rendering, upper or lower field first, or none; of two\n"
    "                     given, the later in this order counts (-upper -lower: lower)\n"
    "  -noblur, -blur, -blurhq\n"
    "                     motion blur off, regular or high quality; of two given, the\n"
    "                     later in this order counts (-blur -noblur: regular blur)\n"
    "  -single            stills: one frame written under the output's name as typed,\n"
    "                     without a number (shot.png gives shot.png, shot.PNG stays\n"
    "                     shot.PNG); of a range of more frames only the first is rendered\n"
    "  -log               also write the run into a new numbered log in\n"
    "                     $XDG_STATE_HOME/sparkwright (~/.local/state/sparkwright)\n"
    "  -loadcompressorsettings FILE, -savecompressorsettings FILE\n"
    "                     read or write the movie's compressor settings; the file to write\n"
    "                     must be a plain file or not there yet (else status 3)\n"
    "  -fromLV            started by Lumivora\n"
    "  --help             this text\n"
    "\n"
    "The colours of an output with alpha are the frame as drawn: the project's background\n"
    "colour, the footage that is shown, the particles over them. Without -remove they are\n"
    "premultiplied only where the footage is hidden and the background is black. An output to\n"
    "lay over its plate elsewhere: hide the footage and save the project, a black background,\n"
    "-alpha 0 -cnia without -remove, composited premultiplied: colour + plate x (1 - alpha):\n"
    "  convert plate.png \\( out0001.png -alpha extract -negate \\) -compose multiply -composite\n"
    "          \\( out0001.png -alpha off \\) -compose plus -composite comp0001.png\n"
    "This gives back the render with the plate inside within a level (two where particles lie\n"
    "on one another, up to five under deep stacks of them), except where additive light and\n"
    "the plate pass white under a particle that is not additive: the render clips the light at\n"
    "white before that particle mixes in, the composite once at the end, so it is brighter\n"
    "there, never darker, by at most (1 - alpha) x the plate in each channel, and only where\n"
    "the alpha is between 0 and full.\n"
    "In ffmpeg, composite with an explicit multiply-and-add (the manual's LvRender page gives\n"
    "one that matches the command above in every pixel); its overlay=alpha=premultiplied drops\n"
    "the additive particles that lie alone (alpha 0).\n"
    "\n"
    "Exit status:\n"
    "  0  rendered (or the window was closed without a render)\n"
    "  1  cancelled: Cancel in the window, SIGINT or SIGTERM; the frames written so far stay,\n"
    "     except that a movie already under the output's name is kept as it was rather than\n"
    "     replaced by the part rendered (standard error says so: \"Stopped: the movie ... was\n"
    "     not replaced\")\n"
    "  2  failed: not a project, the output cannot be written (found before the first frame),\n"
    "     an encoder error\n"
    "  3  the -in, -out or -savecompressorsettings path cannot be used: the project does not\n"
    "     exist or is not a file, the output's folder does not exist, a movie's output typed is\n"
    "     a folder, a device, a FIFO, a link to one of them or a stream such as /dev/stdout\n"
    "     (numbered stills never write the name typed, only their numbered names are looked\n"
    "     at), a name is too long to take its number or extension, or a file the render would\n"
    "     write (each numbered still of the range, the movie, the settings file) may not be\n"
    "     replaced (see What a save replaces); the reason is printed and nothing is written\n"
    "  4  the line cannot be acted on: a switch's value is not a number where one is needed\n"
    "     (-start abc), or, without a display, no render was asked for (-in and -out not both\n"
    "     given, as in LvRender -start 1 or LvRender -in demo.lp3); nothing was rendered\n"
    "  5  rendered to the end, but a file the project uses (footage, an emitter's mask image)\n"
    "     could not be read, when the project was read or while the frames were drawn\n"
    "     (missing, a folder or a FIFO in its place, damaged, a movie's frames that cannot be\n"
    "     decoded): frames were drawn without it; each file is named once on standard error\n"
    "     (the window names it in a box at the end)\n";

// The settings and the log are held by reference and must outlive this object; m_model works on
// the same settings. Nothing here closes pErr, so the stream stays the caller's.
CCommandLineRender::CCommandLineRender(CRenderSettings& settings, CRenderLog& log,
                                       FrameSourceFactory makeSource, std::FILE* pErr)
    : m_settings(settings), m_log(log), m_model(settings), m_makeSource(std::move(makeSource)), m_pErr(pErr)
{
}

// Prints the message with the program's name in front and logs it without. The callers in this
// class use it for the message and drop the returned kExitFailed: the loading steps answer with
// false, and Render returns what RenderProjectFile gives. The flush puts the line out at once,
// also when the stream is a buffered file.
int CCommandLineRender::Fail(const std::string& strMessage)
{
    std::fprintf(m_pErr, "LvRender: %s\n", strMessage.c_str());
    std::fflush(m_pErr);
    m_log.LogText(strMessage);
    return kExitFailed;
}

// Loads m_project into m_doc and m_settings, so m_project must be set first. Any result other than
// kRead is a failure, reported here, so callers need not print it again.
bool CCommandLineRender::ReadProject()
{
    std::string strError;
    if (m_doc.Load(m_project.string(), m_settings, strError) != EProjectRead::kRead)
    {
        Fail(strError);
        return false;
    }
    return true;
}

// Reads the project once at start-up, so that a bad file is found before the render and the
// settings hold the project's values. On failure it returns before m_bProjectLoaded is set and
// before the model is updated, though m_project already names the new file.
bool CCommandLineRender::LoadProjectFile(const std::filesystem::path& project)
{
    m_project = project;
    m_settings.ClearProjectOverrides();
    if (!ReadProject())
        return false;
    // The render reads the project again; the scene is not kept in between.
    m_doc.DeleteContents();
    m_model.ShowThreshold();
    m_settings.m_bProjectLoaded = true;
    m_model.UpdateButtons();
    return true;
}

// Needs m_nFileType to be set already, as it decides whether compressor settings matter. For a
// movie they are filled only while the array is empty: settings that are already there are kept,
// and neither the load file nor the save file is touched. The one way to get false is a requested
// settings file that could not be written.
bool CCommandLineRender::ChangeOutputFileName(const std::filesystem::path& output)
{
    m_output = output;
    m_settings.m_bOutputChosen = true;
    const bool bMovie = m_settings.m_nFileType == kFileTypeMovie;
    if (bMovie && m_settings.m_arrCompressorSettings.empty())
    {
        // A failed load is only a notice on m_pErr: it does not go through Fail, so it is not
        // logged from here and the run goes on. A failed save further down ends the step.
        std::string strError;
        // No codec dialog in a command-line run: settings that cannot be read leave the
        // defaults, which the dialog would have offered.
        if (m_settings.m_bCompressorLoad &&
            !LoadCompressorSettingsFile(m_settings.m_strCompressorLoadPath,
                                        m_settings.m_arrCompressorSettings, strError))
            std::fprintf(m_pErr, "LvRender: %s; the default compressor settings are used\n",
                         strError.c_str());
        // Reached with an empty array when no file was asked for or when loading brought nothing
        // in. After this the array holds what the save writes and what the alpha check reads.
        if (m_settings.m_arrCompressorSettings.empty())
            m_settings.m_arrCompressorSettings = EncodeCompressorSettings(SCompressorSettings());
        // A script that asked for the settings file relies on it: not writing it is a failure,
        // found before any frame is rendered.
        if (m_settings.m_bCompressorSave &&
            !SaveCompressorSettingsFile(m_settings.m_strCompressorSavePath,
                                        m_settings.m_arrCompressorSettings, strError))
        {
            Fail("the compressor settings could not be saved: " + strError);
            return false;
        }
    }
    // Must follow the filling of the array, because for a movie the compressor settings decide
    // whether alpha can be carried. For stills no such answer exists, and nullopt is passed.
    m_model.UpdateAlphaPossible(
        bMovie ? std::optional<bool>(CompressorCarriesAlpha(m_settings.m_arrCompressorSettings))
               : std::nullopt);
    return true;
}

// The callback gives LoadSettings the same project loading as a direct LoadProjectFile call, so a
// project that cannot be read is reported through Fail there. The step itself returns nothing to
// the caller.
void CCommandLineRender::LoadDefaultSettings()
{
    std::string strError;
    m_model.LoadSettings(
        DefaultRenderSettingsPath(), [this](const std::filesystem::path& p) { return LoadProjectFile(p); },
        strError);
}

// Prints directly rather than through Fail, because the status is kExitBadValue and not
// kExitFailed; nothing is written to m_log here.
int CCommandLineRender::RunInteractive()
{
    // Nothing was rendered: a script must not carry on as if it had been. The reason comes last,
    // where the batch queue and a log's tail look.
    std::fprintf(m_pErr,
                 "%s\nLvRender: nothing to render: a render needs -in PROJECT and -out OUTPUT, and without "
                 "a display the window cannot open (%s); exit status %d\n",
                 kRenderUsage, kRenderHelpHint, kExitBadValue);
    std::fflush(m_pErr);
    return kExitBadValue;
}

// The hooks turn what happens during the render into lines on m_pErr and in the log. Several of
// them capture the local progress by reference, so they are valid only until this method returns.
// Whether m_pErr is a terminal is found once here and given to the progress display, so a run
// redirected to a file can be treated differently.
int CCommandLineRender::Render()
{
    CRenderProgress progress(m_pErr, isatty(fileno(m_pErr)) != 0);
    SRenderHooks hooks;
    hooks.progress = [&progress](int nDone, int nTotal) { progress.Frame(nDone, nTotal); };
    hooks.stepping = [&progress](int nStepped, int nToStep) { progress.Stepping(nStepped, nToStep); };
    // Warnings leave the progress display open, since the render goes on after them, and are not
    // logged by this hook.
    hooks.warning = [this](const std::string& strLine) {
        std::fprintf(m_pErr, "warning: %s\n", strLine.c_str());
        std::fflush(m_pErr);
    };
    // Reads the flag afresh at each call, so a signal that arrives during a frame is seen the next
    // time the render asks. Without a flag set by SetCancelFlag the answer is always false.
    hooks.cancelled = [this] { return m_pCancel && *m_pCancel != 0; };
    // Progress is ended before the message is printed, as in the two hooks below. Fail's return
    // value plays no part in the run's status.
    hooks.error = [this, &progress](const std::string& strMessage) {
        progress.End();
        Fail(strMessage);
    };
    // Being stopped is not an error, so the line goes out as given, without the program's name and
    // without a log entry from here.
    hooks.stopped = [this, &progress](const std::string& strLine) {
        progress.End();
        std::fprintf(m_pErr, "%s\n", strLine.c_str());
        std::fflush(m_pErr);
    };
    // Each file was named by a warning as it was dropped; the last line says what that means
    // for the run on its own, for the batch queue, which shows only the last line.
    hooks.footageMissing = [this, &progress](const std::vector<std::string>&) {
        progress.End();
        Fail("every frame was rendered, but without footage that could not be read; exit status " +
             std::to_string(kExitFootageMissing));
    };
    const int nStatus =
        RenderProjectFile({m_project, m_output, m_makeSource}, m_doc, m_settings, m_log, hooks);
    // Covers the run that ended without one of the closing hooks. After one of them this is a
    // second call, so End must stand being called twice.
    progress.End();
    return nStatus;
}
