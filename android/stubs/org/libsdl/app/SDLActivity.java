package org.libsdl.app;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
// SDL's own activity (its Java glue goes in the APK from SDL2_SOURCE_DIR): the part the game's
// activity builds on.
public class SDLActivity extends android.app.Activity {
    protected static SDLActivity mSingleton;
    public static android.content.Context getContext() { throw new RuntimeException("stub"); }
    protected String[] getLibraries() { throw new RuntimeException("stub"); }
    protected String[] getArguments() { throw new RuntimeException("stub"); }
}
