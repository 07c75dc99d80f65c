<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TAboutBox</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>本软件为免费软件，可以自由复制和使用。</source>
        <translation>This is free software: you may copy and use it freely.</translation>
    </message>
    <message>
        <source>访问我的博客</source>
        <translation>Visit my blog</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>THotKeyField</name>
    <message>
        <source>全局热键</source>
        <translation>Global hotkey</translation>
    </message>
    <message>
        <source>显示主窗口：</source>
        <translation>Show the main window:</translation>
    </message>
    <message>
        <source>按下要用的组合键；清空则不用全局热键</source>
        <translation>Press the key combination to use; empty turns the global hotkey off</translation>
    </message>
    <message>
        <source>此桌面不允许程序获取全局热键。请在桌面的键盘设置中为命令 kelda 绑定快捷键：再次启动 kelda 即显示主窗口。</source>
        <translation>This desktop lets no program take a global hotkey. Bind a key to the command kelda in the desktop's keyboard settings: starting kelda again shows the main window.</translation>
    </message>
</context>
<context>
    <name>Tdm</name>
    <message>
        <source>程序缺少图片 %1：程序文件不完整，请重新复制一份 KELDA</source>
        <translation>The picture %1 is missing: the program file is incomplete. Please copy KELDA again</translation>
    </message>
    <message>
        <source>文件不是 SQLite 数据库</source>
        <translation>the file is not an SQLite database</translation>
    </message>
    <message>
        <source>文件不完整，后半部分缺失</source>
        <translation>the file is incomplete, its end is missing</translation>
    </message>
    <message>
        <source>文件中没有表 %1</source>
        <translation>the file holds no table %1</translation>
    </message>
    <message>
        <source>表文件 %1 已损坏，或者不是 KELDA 的表（%2）。KELDA 没有改动这个文件。请从备份恢复它，或者把它移到别处后重新启动 KELDA，程序会新建一个空表</source>
        <translation>The table file %1 is damaged or is not a KELDA table (%2). KELDA has not changed the file. Restore it from a backup, or move it elsewhere and start KELDA again to get a new, empty table</translation>
    </message>
    <message>
        <source>无法把 %1 改名为 %2</source>
        <translation>cannot rename %1 to %2</translation>
    </message>
    <message>
        <source>无法创建表文件 %1（%2）。请确认驱动器没有写保护、空间足够，然后重新启动 KELDA</source>
        <translation>Cannot create the table file %1 (%2). Make sure the drive is not write-protected and has free space, then start KELDA again</translation>
    </message>
    <message>
        <source>数据文件夹还没有准备好</source>
        <translation>the data folder has not been prepared yet</translation>
    </message>
    <message>
        <source>无法创建数据文件夹 %1。请确认驱动器没有写保护、空间足够，然后重新启动 KELDA</source>
        <translation>Cannot create the data folder %1. Make sure the drive is not write-protected and has free space, then start KELDA again</translation>
    </message>
    <message>
        <source>快捷方式库没有打开，操作没有执行：%1</source>
        <translation>The shortcut store is not open, so nothing was done: %1</translation>
    </message>
</context>
<context>
    <name>TfrmCrShortCutG</name>
    <message>
        <source>快速启动分类</source>
        <translation>Quick-launch category</translation>
    </message>
    <message>
        <source>分类名称：</source>
        <translation>Category name:</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Enter a name</translation>
    </message>
    <message>
        <source>选择分类图标 </source>
        <translation>Category icon </translation>
    </message>
    <message>
        <source>新建</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>请输入分类名称</source>
        <translation>Please enter a category name</translation>
    </message>
    <message>
        <source>已经存在的分类！</source>
        <translation>A category of that name exists already!</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>新建分类</source>
        <translation>New category</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除当前选择分类</source>
        <translation>Delete the selected category</translation>
    </message>
    <message>
        <source>新建快速方式</source>
        <translation>New shortcut</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>修改快速方式</source>
        <translation>Edit the shortcut</translation>
    </message>
    <message>
        <source>删除快速方式，可以多选</source>
        <translation>Delete shortcuts (several may be selected)</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>搜索指定目录下的可执行文件，批量建立快速方式</source>
        <translation>Search a folder for programs and make shortcuts for them in one go</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>刷新当前选择的分类</source>
        <translation>Reload the selected category</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>显示主窗口</source>
        <translation>Show the main window</translation>
    </message>
    <message>
        <source>物理删除</source>
        <translation>Delete folder</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>删除快速方式，并且删除应用程序所在目录下所有文件
慎用该功能</source>
        <translation>Deletes the shortcut and every file in the program&apos;s folder
Use with care</translation>
    </message>
    <message>
        <source>不存在!</source>
        <translation> does not exist!</translation>
    </message>
    <message>
        <source>启动KELDA主界面</source>
        <translation>Show KELDA&apos;s main window</translation>
    </message>
    <message>
        <source>确定要删除分类[%1]</source>
        <translation>Delete the category [%1]?</translation>
    </message>
    <message>
        <source>已经存在的应用程序！</source>
        <translation>This program has a shortcut already!</translation>
    </message>
    <message>
        <source> 确定删除选中的快速启动项目？</source>
        <translation>Delete the selected shortcuts?</translation>
    </message>
    <message>
        <source> 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！</source>
        <translation>Delete the selected shortcuts together with their programs&apos; folders? Every file in each program&apos;s folder will be deleted!</translation>
    </message>
    <message>
        <source>确定删除目录%1?</source>
        <translation>Delete the folder %1?</translation>
    </message>
    <message>
        <source>删除目录[%1]失败！</source>
        <translation>The folder [%1] could not be deleted completely!</translation>
    </message>
    <message>
        <source>正在处理%1/%2个文件</source>
        <translation>Handling file %1 of %2</translation>
    </message>
    <message>
        <source>界面语言将在下次启动 KELDA 时更换</source>
        <translation>The new language applies from the next start of KELDA</translation>
    </message>
    <message>
        <source>没有搜索到可执行文件</source>
        <translation>No programs were found</translation>
    </message>
    <message>
        <source>找到%1个可执行文件，要进行分类么？</source>
        <translation>Found %1 programs. Add them to categories?</translation>
    </message>
    <message>
        <source>批量处理文件结束。</source>
        <translation>All found programs handled.</translation>
    </message>
    <message>
        <source>查找 (拼音或名称)</source>
        <translation>Find (pinyin or name)</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>找到%1项，显示最佳的%2项</source>
        <translation>%1 found, the best %2 shown</translation>
    </message>
    <message>
        <source>找到%1项</source>
        <translation>%1 found</translation>
    </message>
    <message>
        <source>%1
分类：%2
%3</source>
        <translation>%1
Category: %2
%3</translation>
    </message>
    <message>
        <source>分类：%1  %2</source>
        <translation>Category: %1  %2</translation>
    </message>
    <message>
        <source>全局热键%1已被其他程序占用</source>
        <translation>Another program holds the global hotkey %1</translation>
    </message>
    <message>
        <source>全局热键已被其他程序占用，请另选一个。</source>
        <translation>Another program holds the global hotkey. Please choose another one.</translation>
    </message>
    <message>
        <source>这个键盘上没有全局热键的键，请另选一个。</source>
        <translation>This keyboard lacks a key of the global hotkey. Please choose another one.</translation>
    </message>
</context>
<context>
    <name>TfrmOption</name>
    <message>
        <source>设置</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Windows启动时运行</source>
        <translation>Run when Windows starts</translation>
    </message>
    <message>
        <source>启动时最小化到系统托盘</source>
        <translation>Start minimised to the tray</translation>
    </message>
    <message>
        <source>移动介质</source>
        <translation>Removable drive</translation>
    </message>
    <message>
        <source>在驱动器上生成autorun.inf文件</source>
        <translation>Write autorun.inf to the drive</translation>
    </message>
    <message>
        <source>提示：不要在非移动介质上生成autorun.inf</source>
        <translation>Note: do not write autorun.inf to a drive that is not removable</translation>
    </message>
    <message>
        <source>从下次启动 KELDA 时起生效</source>
        <translation>Applies from the next start of KELDA</translation>
    </message>
    <message>
        <source>autorun.inf 写在驱动器的根目录。Windows 用它给这个驱动器显示 KELDA 的图标，较早的 Windows 还会在自动播放中提供启动 KELDA</source>
        <translation>autorun.inf goes to the drive&apos;s root folder. Windows uses it to show KELDA&apos;s icon for the drive; older Windows versions also offer to start KELDA in AutoPlay</translation>
    </message>
    <message>
        <source>无法写入文件 %1（%2）。请确认驱动器没有写保护，并且有足够的空间</source>
        <translation>Cannot write the file %1 (%2). Make sure the drive is not write-protected and has free space</translation>
    </message>
    <message>
        <source>在驱动器%1生成autorun.inf文件</source>
        <translation>Write autorun.inf to drive %1</translation>
    </message>
    <message>
        <source>登录时运行</source>
        <translation>Run at login</translation>
    </message>
    <message>
        <source>文件autorun.inf在根目录创建</source>
        <translation>autorun.inf was written to the root folder</translation>
    </message>
    <message>
        <source>%1不能用作全局热键：字母、数字、符号和空格键须与Ctrl、Alt或Meta键同按。</source>
        <translation>%1 cannot be the global hotkey: letters, digits, symbols and the space bar need Ctrl, Alt or Meta with them.</translation>
    </message>
</context>
<context>
    <name>TfrmSearch</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>文件类型：</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>例：*portable*.exe</source>
        <translation>e.g. *portable*.exe</translation>
    </message>
    <message>
        <source>目录：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>包含子目录</source>
        <translation>Include subfolders</translation>
    </message>
    <message>
        <source>包含n级子目录</source>
        <translation>Include n levels of subfolders</translation>
    </message>
    <message>
        <source>请输入要查找的目录</source>
        <translation>Please enter the folder to search</translation>
    </message>
</context>
<context>
    <name>TfrmShortCut</name>
    <message>
        <source>快速启动</source>
        <translation>Quick launch</translation>
    </message>
    <message>
        <source>分类：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>程序：</source>
        <translation>Program:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>参数：</source>
        <translation>Parameters:</translation>
    </message>
    <message>
        <source>用变量%removedrive%替换盘符</source>
        <translation>Replace the drive letter with the variable %removedrive%</translation>
    </message>
    <message>
        <source>变量替换</source>
        <translation>Use variable</translation>
    </message>
    <message>
        <source>修改快速启动项目</source>
        <translation>Edit shortcut</translation>
    </message>
    <message>
        <source>新建快速启动项目</source>
        <translation>New shortcut</translation>
    </message>
    <message>
        <source>请先建立快速启动分类</source>
        <translation>Please create a category first</translation>
    </message>
    <message>
        <source>快速启动名称不能为空</source>
        <translation>The name must not be empty</translation>
    </message>
    <message>
        <source>程序不能为空</source>
        <translation>The program must not be empty</translation>
    </message>
</context>
<context>
    <name>UiKit</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
