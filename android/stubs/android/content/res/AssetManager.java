package android.content.res;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class AssetManager {
    public String[] list(String path) throws java.io.IOException { throw new RuntimeException("stub"); }
    public java.io.InputStream open(String fileName) throws java.io.IOException { throw new RuntimeException("stub"); }
}
